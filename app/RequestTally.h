// Counts the requests a handler is answering, from the moment one arrives
// until its answer, body included, has gone or failed, so that a caller can
// tell that nothing is under way at a moment when something else holds
// (the queue is empty).
//
// Threading: Begin and the tokens' release from any thread; HeldWhileIdle
// from any thread. The counts are atomics; nothing waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace app {

class RequestTally {
 public:
  // One request under way; it counts as finished when the token goes (or
  // the token it was moved into).
  class Token {
   public:
    Token() = default;
    explicit Token(RequestTally& tally) : Tally(&tally) { ++tally.Started; }
    ~Token() {
      if (Tally) {
        ++Tally->Finished;
      }
    }
    Token(Token&& other) noexcept : Tally(other.Tally) { other.Tally = nullptr; }
    Token& operator=(Token&&) = delete;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

   private:
    RequestTally* Tally = nullptr;
  };

  Token Begin() { return Token(*this); }

  // True when condition held at a moment at which no request was under way.
  // condition is read between two looks at the counts: every request begun
  // before that reading had finished when the counts agree.
  bool HeldWhileIdle(const std::function<bool()>& condition) const {
    const std::uint64_t finished = Finished.load();
    const bool held = condition();
    return held && Started.load() == finished;
  }

 private:
  std::atomic<std::uint64_t> Started{0};
  std::atomic<std::uint64_t> Finished{0};
};

}  // namespace app
