// Test helpers for the HTTP server: a raw client on 127.0.0.1 that sends
// bytes, shuts down its sending side or resets, and reads what arrives; and
// a harness that runs a TNetHTTPServer on a port the system picks and
// records the errors its connection threads report.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "http/TNetHTTPServer.h"
#include "tests/net/TestClient.h"

namespace testsupport {

class RawClient : public LoopbackSocket {
 public:
  // Connects to 127.0.0.1 from the given loopback address (any when empty).
  explicit RawClient(int port, const std::string& from = "") : LoopbackSocket(port, from) {}

  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(Fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        return;  // the server closed: what it answered is still readable
      }
      sent += static_cast<std::size_t>(n);
    }
  }
  // Reads until at least count bytes arrived, the server closed (or reset)
  // or 5 s passed without a byte. A count of 0 reads to the close.
  std::string Read(std::size_t count = 0) {
    while (!Closed && (count == 0 || Received.size() < count)) {
      pollfd wait{Fd(), POLLIN, 0};
      if (::poll(&wait, 1, 5000) != 1) {
        break;
      }
      char block[65536];
      const ssize_t got = ::recv(Fd(), block, sizeof block, 0);
      if (got <= 0) {
        Closed = true;
        break;
      }
      Received.append(block, static_cast<std::size_t>(got));
    }
    return Received;
  }
  bool ServerClosed() const { return Closed; }

 private:
  bool Closed = false;
  std::string Received;
};

// A TNetHTTPServer on 127.0.0.1 and a port the system picks, with the
// errors of its connection threads recorded as class names.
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
