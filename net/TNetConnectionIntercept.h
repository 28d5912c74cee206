// A hook on a connection's bytes: OnReceive may change every received block
// before it enters the input queue, OnSend every block before it is sent
// (both get the block as a stream at position 0). Intercepts chain: a nested
// Intercept sees received bytes first and sent bytes last.
//
// Threading: runs on the connection's thread.
#pragma once

#include <functional>

#include "base/TStream.h"
#include "net/TNetComponent.h"

namespace net {

class TNetTCPConnection;
class TNetConnectionIntercept;

using TNetInterceptNotifyEvent = std::function<void(TNetConnectionIntercept& sender)>;
using TNetInterceptStreamEvent =
    std::function<void(TNetConnectionIntercept& sender, base::TStream& stream)>;

class TNetConnectionIntercept : public TNetComponent {
 public:
  virtual void Connect(TNetTCPConnection& connection);
  virtual void Disconnect();
  virtual void Receive(base::TStream& buffer);
  virtual void Send(base::TStream& buffer);

  TNetTCPConnection* Connection() const { return Attached; }

  TNetConnectionIntercept* Intercept = nullptr;  // nested, not owned
  TNetInterceptNotifyEvent OnConnect;
  TNetInterceptNotifyEvent OnDisconnect;
  TNetInterceptStreamEvent OnReceive;
  TNetInterceptStreamEvent OnSend;

 private:
  TNetTCPConnection* Attached = nullptr;
};

}  // namespace net
