// A plain POSIX TCP socket connected to 127.0.0.1 and a port, for tests
// that play the client of a server, with the ways a client can end a
// connection: shut down its sending side, close, or reset.
//
// Threading: one thread uses a socket at a time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace testsupport {

// Connected to 127.0.0.1:port, from the given loopback source address when
// one is named; closed when it goes. Throws std::runtime_error when nobody
// listens.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(int port, const std::string& from = "")
      : Socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (!from.empty()) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
      ::bind(Socket, reinterpret_cast<sockaddr*>(&source), sizeof source);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      Close();
      throw std::runtime_error("connect failed");
    }
  }
  ~LoopbackSocket() { Close(); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int Fd() const { return Socket; }
  // The client has nothing more to send; it can still read.
  void ShutdownWrite() { ::shutdown(Socket, SHUT_WR); }
  // Ends the connection with a reset instead of an orderly close, so the
  // server's reply vanishes.
  void Reset() {
    linger hard{1, 0};
    ::setsockopt(Socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
  }
  void Close() {
    if (Socket >= 0) {
      ::close(Socket);
      Socket = -1;
    }
  }

 private:
  int Socket;
};

}  // namespace testsupport
