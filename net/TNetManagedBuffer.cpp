/*
 * Consuming every byte resets the buffer outright. A partial consume only advances Unread, and
 * packs once 32768 consumed bytes gather.
 */
#include "net/TNetManagedBuffer.h"

namespace net {

void TNetManagedBuffer::Consume(std::size_t count) {
  CheckHolds(count);
  if (count == Length()) {
    Data.clear();
    Pos = 0;
    Unread = 0;
  } else {
    Unread += count;
    // Pos stays at or after Unread so reads never return to consumed bytes.
    Pos = std::max(Pos, Unread);
    if (Unread >= kPackThreshold) {
      Pack();
    }
  }
  NotifyRemoved(count);
}

void TNetManagedBuffer::Pack() {
  Data.erase(0, Unread);
  Pos -= Unread;
  Unread = 0;
}

}  // namespace net
