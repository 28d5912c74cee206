// The errors a server's connection threads report through OnException,
// kept as class names ("ENetConnClosedGracefully", ...) for a test to
// compare with what it expects.
//
// Threading: the connection threads record, the test's thread takes; a
// mutex guards the list. The log must outlive the server it watches:
// declare it before the server.
#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "net/TNetTCPServer.h"

namespace testsupport {

class PeerErrorLog {
 public:
  // Records every error the server reports from now on (it takes the
  // server's OnException).
  void Watch(net::TNetTCPServer& server) {
    server.OnException = [this](net::TNetPeerThread&, const std::exception& error) {
      Record(error);
    };
  }
  void Record(const std::exception& error) {
    std::lock_guard lock(Guard);
    Errors.push_back(base::ErrorClassName(error));
  }
  // The errors recorded since the last call, oldest first.
  std::vector<std::string> Take() {
    std::lock_guard lock(Guard);
    return std::exchange(Errors, {});
  }

 private:
  std::mutex Guard;
  std::vector<std::string> Errors;  // guarded by Guard
};

}  // namespace testsupport
