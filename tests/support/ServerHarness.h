// A TNetHTTPServer on 127.0.0.1 and a port the system picks, with the
// errors its connection threads report recorded as class names.
//
// Threading: configure, start and destroy on the test's thread; the
// connection threads record their errors in the log, which outlives them.
#pragma once

#include <string>
#include <vector>

#include "http/TNetHTTPServer.h"
#include "tests/support/PeerErrorLog.h"
#include "tests/support/StartOnLoopback.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {

class ServerHarness {
 public:
  ServerHarness() { Errors.Watch(Server); }

  // Activates the server; returns its port.
  int Start() { return StartOnLoopback(Server); }
  // The recorded errors, once every connection thread has ended.
  std::vector<std::string> ErrorsAfterPeersEnd() {
    WaitUntil([this] { return Server.PeerThreads.IsEmpty(); });
    return Errors.Take();
  }

  PeerErrorLog Errors;  // declared before the server, whose threads write to it
  http::TNetHTTPServer Server;
};

}  // namespace testsupport
