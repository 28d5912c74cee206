// Test helpers for servers: a free port on the machine, a plain POSIX
// client on 127.0.0.1 that sends, reads with a time limit, closes or
// resets, and a wait for a condition with a time limit.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace testsupport {

// A port that was free a moment ago (bound and released at once).
inline int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// True once condition holds, false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A TCP socket connected to 127.0.0.1:port, from the given loopback source
// address when one is named; closed when it goes. Throws when nobody listens.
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

class TestClient : public LoopbackSocket {
 public:
  explicit TestClient(int port) : LoopbackSocket(port) {}

  void Send(const std::string& bytes) {
    if (::send(Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("send failed");
    }
  }
  // Reads until text ends with ending, the server closes, or 5 s pass.
  std::string ReadUntil(const std::string& ending) {
    while (!Closed && !EndsWith(Received, ending) && ReadSome()) {
    }
    return Take();
  }
  // Reads until the server closes (true) or 5 s pass (false).
  bool ReadToClose() {
    while (!Closed && ReadSome()) {
    }
    return Closed;
  }
  std::string Take() { return std::exchange(Received, {}); }

 private:
  static bool EndsWith(const std::string& text, const std::string& ending) {
    return !ending.empty() && text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
  }
  bool ReadSome() {
    pollfd wait{Fd(), POLLIN, 0};
    if (::poll(&wait, 1, 5000) != 1) {
      return false;
    }
    char block[4096];
    ssize_t got = ::recv(Fd(), block, sizeof block, 0);
    if (got <= 0) {
      Closed = true;
      return false;
    }
    Received.append(block, static_cast<std::size_t>(got));
    return true;
  }

  bool Closed = false;
  std::string Received;
};

}  // namespace testsupport
