// The channel under a connection: what a TNetTCPConnection waits on, receives
// from and sends to. TNetIOHandlerSocket is the one over a socket; tests and
// other transports may provide their own.
//
// Threading: used by the connection's thread; CloseChannel may also be
// called from another thread (server shutdown) if the implementation allows
// it, as TNetIOHandlerSocket does.
#pragma once

#include <cstdint>

#include "net/TNetComponent.h"

namespace net {

class TNetIOHandler : public TNetComponent {
 public:
  // Called once a server has accepted the channel's connection.
  virtual void AfterAccepted() {}
  virtual void CloseChannel() {}
  virtual void ConnectToServer() {}
  virtual bool IsOpen() = 0;
  virtual void OpenChannel() {}
  // True when bytes (or the end) can be received within timeout ms.
  virtual bool WaitReadable(int timeout) = 0;
  // One receive or send: the byte count, 0 at the end, -1 on failure (the
  // error is then SharedStack().LastSocketError()).
  virtual int ReceiveBytes(void* buffer, int length) = 0;
  virtual int SendBytes(const void* buffer, int length) = 0;
  // Channels over a socket can send file bytes without copying them through
  // the process: up to length bytes of the open file from fileOffset (which
  // moves on by what was sent), as SendBytes otherwise. Others cannot.
  virtual bool SendsFiles() const { return false; }
  virtual int SendFileBytes(int /*file*/, std::int64_t& /*fileOffset*/, int /*length*/) {
    return -1;
  }
};

}  // namespace net
