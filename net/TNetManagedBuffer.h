// The input queue of a connection: a TNetSimpleBuffer that consumes from the
// front without moving bytes. Consumed bytes stay in place (UnreadStart marks
// the first unread one) until 32768 of them have gathered; then the unread
// rest moves to the front in one copy (Pack). Size, Memory and seeks from the
// beginning count from UnreadStart.
//
// Threading: belongs to the connection's thread.
#pragma once

#include "net/TNetSimpleBuffer.h"

namespace net {

class TNetManagedBuffer : public TNetSimpleBuffer {
 public:
  static constexpr std::size_t kPackThreshold = 32768;

  void Consume(std::size_t count) override;
  // Moves the unread bytes to the front.
  void Pack();
  std::size_t UnreadStart() const { return Unread; }

 protected:
  std::size_t Start() const override { return Unread; }

 private:
  std::size_t Unread = 0;
};

}  // namespace net
