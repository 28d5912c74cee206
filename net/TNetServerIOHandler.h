// The server side of a transport: prepares the listening and turns a ready
// listening socket into the channel of a new connection. The base accepts
// nothing; TNetServerIOHandlerSocket accepts sockets.
//
// Threading: PrepareListening runs on the server's owner thread at
// activation; AcceptClient runs on the listener threads, possibly several
// at once.
#pragma once

#include <memory>

#include "net/TNetComponent.h"
#include "net/TNetIOHandler.h"
#include "net/TNetSocketHandle.h"

namespace net {

class TNetListenerThread;

class TNetServerIOHandler : public TNetComponent {
 public:
  virtual void PrepareListening() {}
  // The channel of the next connection on listening, or none when the
  // listener should end.
  virtual std::unique_ptr<TNetIOHandler> AcceptClient(TNetSocketHandle& listening,
                                                      TNetListenerThread& listener) {
    (void)listening;
    (void)listener;
    return nullptr;
  }
};

}  // namespace net
