// A raw client of a server on 127.0.0.1: it sends bytes, reads what comes
// back with a time limit, and ends the connection as a client may (see
// LoopbackSocket). Also whole exchanges: one request on a new connection,
// and a body streamed without a length.
//
// Threading: one thread uses a client at a time; the exchanges may run on
// any number of threads at once.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "tests/support/LoopbackSocket.h"

namespace testsupport {

// The client: what arrives is held until a read hands it over. Every read
// gives up after 5 s without a byte, so a server that fails to answer
// fails the test instead of hanging it.
class RawClient : public LoopbackSocket {
 public:
  // Connects to 127.0.0.1 from the given loopback address (any when empty).
  explicit RawClient(int port, const std::string& from = "") : LoopbackSocket(port, from) {}

  // Sends every byte; false when the server ended the connection first
  // (what it answered is still readable).
  bool Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(Fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        return false;
      }
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Reads until at least count bytes are held or the server ended the
  // connection (closed or reset); a count of 0 reads to that end. Hands
  // over the held bytes.
  std::string Read(std::size_t count = 0) {
    while (!Closed && (count == 0 || Received.size() < count) && ReadSome()) {
    }
    return Take();
  }
  // Reads until the held bytes end with ending or the server ended the
  // connection. Hands over the held bytes.
  std::string ReadUntil(const std::string& ending) {
    while (!Closed && (ending.empty() || !Received.ends_with(ending)) && ReadSome()) {
    }
    return Take();
  }
  // Reads until the server ends the connection: true then, false when it
  // kept silent. The bytes stay held for Take.
  bool ReadToClose() {
    while (!Closed && ReadSome()) {
    }
    return Closed;
  }
  std::string Take() { return std::exchange(Received, {}); }
  // Whether the server has ended the connection.
  bool ServerClosed() const { return Closed; }

 private:
  // One receive after a wait of at most 5 s; false when nothing came.
  bool ReadSome() {
    pollfd wait{Fd(), POLLIN, 0};
    if (::poll(&wait, 1, 5000) != 1) {
      return false;
    }
    char block[65536];
    const ssize_t got = ::recv(Fd(), block, sizeof block, 0);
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

// What came back on one connection: every byte, and whether the server
// ended the connection (closed or reset) before the client gave up.
struct Outcome {
  std::string Bytes;
  bool Closed = false;
};

// Sends the bytes on a new connection, shuts the sending side down when
// asked, and reads until the server ends the connection.
inline Outcome Exchange(int port, const std::string& bytes, bool halfClose = false) {
  RawClient client(port);
  client.Send(bytes);
  if (halfClose) {
    client.ShutdownWrite();
  }
  Outcome outcome;
  outcome.Bytes = client.Read();
  outcome.Closed = client.ServerClosed();
  return outcome;
}

// A body streamed without a length until the server ends the connection
// or limit bytes have gone: the body bytes the client got out, and what
// the server answered.
struct StreamedBody {
  std::int64_t Sent = 0;
  int SendError = 0;  // errno of the send that failed
  std::string Answer;
};

inline StreamedBody StreamBodyUntilClosed(int port, const std::string& head, std::int64_t limit) {
  LoopbackSocket socket(port);
  const int fd = socket.Fd();
  timeval wait{10, 0};  // a server that stops reading without closing fails the test, not hangs it
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  StreamedBody body;
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string block(256 * 1024, 'b');
  while (body.Sent < limit) {
    const ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      body.SendError = errno;
      break;
    }
    body.Sent += n;
  }
  char answer[4096];
  for (pollfd ready{fd, POLLIN, 0}; ::poll(&ready, 1, 1000) == 1;) {
    const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
    if (got <= 0) {
      break;
    }
    body.Answer.append(answer, static_cast<std::size_t>(got));
  }
  return body;
}

}  // namespace testsupport
