// A connection channel that plays the peer from a script instead of a
// socket: each receive returns the next chunk of the script (a chunk
// longer than the receive's buffer goes out over several receives), and
// once the script is used up every receive returns 0, as when the peer has
// closed its sending side. What the connection sends is recorded. With it
// a test decides exactly how the input arrives, receive by receive, where
// a socket would merge or cut the sends as it likes.
//
// Threading: the connection's thread only; unlike the socket handler it
// cannot be closed from another thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "net/NetErrors.h"
#include "net/TNetIOHandler.h"

namespace testsupport {

class ScriptedIOHandler : public net::TNetIOHandler {
 public:
  // The chunks the peer sends, in order; empty ones are left out (a
  // receive of 0 bytes means the end).
  explicit ScriptedIOHandler(const std::vector<std::string>& chunks = {}) {
    for (const std::string& chunk : chunks) {
      if (!chunk.empty()) {
        Script.push_back(chunk);
      }
    }
  }

  bool IsOpen() override { return Open; }
  void CloseChannel() override { Open = false; }
  // Never waits: the next chunk, or the end, is always there.
  bool WaitReadable(int) override {
    if (!Open) {
      throw net::ENetConnClosedGracefully(net::kConnectionClosedGracefully);
    }
    return true;
  }
  int ReceiveBytes(void* buffer, int length) override {
    CheckOpen();
    ++ReceiveCount;
    if (Next == Script.size() || length <= 0) {
      return 0;
    }
    const std::string& chunk = Script[Next];
    const std::size_t count = std::min(chunk.size() - Offset, static_cast<std::size_t>(length));
    std::memcpy(buffer, chunk.data() + Offset, count);
    Offset += count;
    if (Offset == chunk.size()) {
      ++Next;
      Offset = 0;
    }
    return static_cast<int>(count);
  }
  int SendBytes(const void* buffer, int length) override {
    CheckOpen();
    SentBytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return length;
  }

  // Every byte the connection sent, in order.
  const std::string& Sent() const { return SentBytes; }
  // The receives made so far, those that returned the end included.
  int Receives() const { return ReceiveCount; }

 private:
  // As the socket handler: a closed channel neither receives nor sends.
  void CheckOpen() const {
    if (!Open) {
      throw net::ENetClosedSocket(net::kDisconnected);
    }
  }

  std::vector<std::string> Script;
  std::size_t Next = 0;    // the chunk the next receive takes from
  std::size_t Offset = 0;  // bytes of that chunk already received
  bool Open = true;
  int ReceiveCount = 0;
  std::string SentBytes;
};

}  // namespace testsupport
