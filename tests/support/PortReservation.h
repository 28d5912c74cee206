// A port the system picked, held for one test by a socket bound to it on
// every local address, with address reuse on, that never listens. While it
// is held, connecting to the port is refused and nobody who asks the system
// for a port gets it; a server under test whose listening sockets turn
// address reuse on (the TCP server's default) can still bind and listen on
// it. For tests that must name a port before the server starts (a default
// port, a setting applied while loading), or that need a port nobody
// listens on.
//
// Threading: make and release it on the test's thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

class PortReservation {
 public:
  PortReservation() : Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (Socket < 0 || ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Release();
      throw std::runtime_error("cannot reserve a port");
    }
    Number = ntohs(address.sin_port);
  }
  ~PortReservation() { Release(); }
  PortReservation(const PortReservation&) = delete;
  PortReservation& operator=(const PortReservation&) = delete;

  int Port() const { return Number; }

 private:
  void Release() {
    if (Socket >= 0) {
      ::close(Socket);
      Socket = -1;
    }
  }

  int Socket;
  int Number = 0;
};

}  // namespace testsupport
