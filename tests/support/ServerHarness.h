// A TNetHTTPServer on 127.0.0.1 and a port the system picks, with the
// errors its connection threads report recorded as class names.
//
// Threading: configure, start and destroy on the test's thread; the errors
// are recorded from the connection threads under Guard.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "http/TNetHTTPServer.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {

class ServerHarness {
 public:
  ServerHarness() {
    Server.OnException = [this](net::TNetPeerThread&, const std::exception& error) {
      std::lock_guard lock(Guard);
      Errors.push_back(base::ErrorClassName(error));
    };
  }

  int Start() {
    net::TNetSocketHandle& binding = Server.Bindings().Add();
    binding.IP = "127.0.0.1";
    binding.Port = 0;
    Server.SetActive(true);
    return binding.Port;
  }
  // The recorded errors, once every connection thread has ended.
  std::vector<std::string> ErrorsAfterPeersEnd() {
    WaitUntil([this] { return Server.PeerThreads.IsEmpty(); });
    std::lock_guard lock(Guard);
    return Errors;
  }

  std::mutex Guard;
  std::vector<std::string> Errors;  // guarded by Guard; declared before the server
  http::TNetHTTPServer Server;
};

}  // namespace testsupport
