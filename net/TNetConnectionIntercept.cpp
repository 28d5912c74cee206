/*
 * Passes connection events through an optional chain of intercepts. The nested intercept is called
 * before this one's receive event and after its send event.
 */
#include "net/TNetConnectionIntercept.h"

namespace net {

void TNetConnectionIntercept::Connect(TNetTCPConnection& connection) {
  Attached = &connection;
  if (OnConnect) {
    OnConnect(*this);
  }
  if (Intercept != nullptr) {
    Intercept->Connect(connection);
  }
}

void TNetConnectionIntercept::Disconnect() {
  if (Intercept != nullptr) {
    Intercept->Disconnect();
  }
  if (OnDisconnect) {
    OnDisconnect(*this);
  }
  // Cleared last so that OnDisconnect can still read Connection().
  Attached = nullptr;
}

void TNetConnectionIntercept::Receive(base::TStream& buffer) {
  if (Intercept != nullptr) {
    Intercept->Receive(buffer);
  }
  if (OnReceive) {
    OnReceive(*this, buffer);
  }
  // Rewound so the connection reads the possibly changed block from its start; Send rewinds before
  // the nested intercept for the same reason.
  buffer.SetPosition(0);
}

void TNetConnectionIntercept::Send(base::TStream& buffer) {
  if (OnSend) {
    OnSend(*this, buffer);
  }
  buffer.SetPosition(0);
  if (Intercept != nullptr) {
    Intercept->Send(buffer);
  }
}

}  // namespace net
