/*
 * Keeps bytes in one string with a position, so stream calls and queue calls share the same
 * storage. Append adds at the end, and ExtractText and Consume take from the front. Every removal
 * from the front goes through Consume, which moves the position back by the removed count and
 * fires OnBytesRemoved.
 */
#include "net/TNetSimpleBuffer.h"

#include <algorithm>
#include <cstring>

#include "net/NetErrors.h"

namespace net {

std::size_t TNetSimpleBuffer::Read(void* buffer, std::size_t count) {
  // A position at or past the end reads nothing rather than failing.
  std::size_t got = Pos < Data.size() ? std::min(count, Data.size() - Pos) : 0;
  if (got > 0) {
    std::memcpy(buffer, Data.data() + Pos, got);
    Pos += got;
  }
  return got;
}

std::size_t TNetSimpleBuffer::Write(const void* buffer, std::size_t count) {
  if (count == 0) {
    return 0;
  }
  // Writing past the end grows the data, and a gap left by a Seek beyond the end is filled with
  // zero bytes.
  if (Pos + count > Data.size()) {
    Data.resize(Pos + count);
  }
  std::memcpy(Data.data() + Pos, buffer, count);
  Pos += count;
  return count;
}

std::int64_t TNetSimpleBuffer::Seek(std::int64_t offset, base::SeekOrigin origin) {
  auto start = static_cast<std::int64_t>(Start());
  std::int64_t from = origin == base::SeekOrigin::Beginning ? start
                      : origin == base::SeekOrigin::Current
                          ? static_cast<std::int64_t>(Pos)
                          : static_cast<std::int64_t>(Data.size());
  // Targets are clamped at Start(): with Pos 5, Seek(-20, Current) lands on Start() and returns 0.
  Pos = static_cast<std::size_t>(std::max(start, from + offset));
  return static_cast<std::int64_t>(Pos) - start;
}

void TNetSimpleBuffer::SetSize(std::int64_t size) {
  // A negative size counts as 0, and the position is pulled back if it now lies past the end.
  Data.resize(Start() + static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
  Pos = std::min(Pos, Data.size());
}

void TNetSimpleBuffer::Append(const void* bytes, std::size_t count) {
  Data.append(static_cast<const char*>(bytes), count);
}

std::string TNetSimpleBuffer::ExtractText(std::size_t count) {
  CheckHolds(count);
  std::string text(Memory(), count);
  Consume(count);
  return text;
}

void TNetSimpleBuffer::Consume(std::size_t count) {
  CheckHolds(count);
  Data.erase(0, count);
  // Pos 10 becomes 6 after Consume(4), staying on the same byte; Pos 5 becomes 0 after Consume(8).
  Pos -= std::min(Pos, count);
  NotifyRemoved(count);
}

void TNetSimpleBuffer::Clear() {
  std::size_t count = Length();
  Consume(count);
}

void TNetSimpleBuffer::CheckHolds(std::size_t count) const {
  if (count > Length()) {
    // ExtractText and Consume check before touching any data, so a failed call removes nothing.
    throw ENetNotEnoughDataInBuffer(kNotEnoughDataInBuffer);
  }
}

void TNetSimpleBuffer::NotifyRemoved(std::size_t count) {
  if (OnBytesRemoved) {
    OnBytesRemoved(*this, count);
  }
}

}  // namespace net
