// Accepts connections on a listening socket: waits for it in 100 ms slices,
// so that a listener that is stopped notices within 100 ms, then accepts
// into a new socket channel.
//
// Threading: as TNetServerIOHandler; keeps no state between calls.
#pragma once

#include "net/TNetServerIOHandler.h"

namespace net {

class TNetServerIOHandlerSocket : public TNetServerIOHandler {
 public:
  static constexpr int kPollSlice = 100;

  // None when the listener is stopped, the listening socket is closed, or
  // the accept was interrupted; other accept failures raise.
  std::unique_ptr<TNetIOHandler> AcceptClient(TNetSocketHandle& listening,
                                              TNetListenerThread& listener) override;
};

}  // namespace net
