// A server-wide hook that gives every accepted connection its own
// connection intercept. The peer thread owns the intercept it is given and
// keeps it until after its connection is gone.
//
// Threading: Accept is called on each new connection's peer thread, so an
// implementation must allow calls from several threads at once.
#pragma once

#include <memory>

#include "net/TNetConnectionIntercept.h"

namespace net {

class TNetTCPConnection;

class TNetServerIntercept {
 public:
  virtual ~TNetServerIntercept() = default;
  // The intercept for connection, or none.
  virtual std::unique_ptr<TNetConnectionIntercept> Accept(TNetTCPConnection& connection) = 0;
};

}  // namespace net
