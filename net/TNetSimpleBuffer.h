// A growable byte buffer that is also a stream: bytes are appended at the
// end and taken from the front (ExtractText, Consume); OnBytesRemoved reports
// every removal. The held bytes are contiguous (Memory(), Length()).
//
// Threading: a buffer belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/TStream.h"

namespace net {

class TNetSimpleBuffer : public base::TStream {
 public:
  using TBytesRemovedEvent = std::function<void(TNetSimpleBuffer& sender, std::size_t count)>;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, base::SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(Length()); }
  void SetSize(std::int64_t size) override;

  // The held bytes.
  const char* Memory() const { return Data.data() + Start(); }
  char* Memory() { return Data.data() + Start(); }
  std::size_t Length() const { return Data.size() - Start(); }
  // Appends at the end, whatever the position.
  void Append(const void* bytes, std::size_t count);
  // The first count bytes as text, which then leave the buffer.
  std::string ExtractText(std::size_t count);
  // Drops the first count bytes; fewer held raises ENetNotEnoughDataInBuffer.
  virtual void Consume(std::size_t count);
  void Clear();

  TBytesRemovedEvent OnBytesRemoved;

 protected:
  // Offset of the first held byte in Data.
  virtual std::size_t Start() const { return 0; }
  void CheckHolds(std::size_t count) const;
  void NotifyRemoved(std::size_t count);

  std::string Data;
  std::size_t Pos = 0;  // absolute offset in Data, never below Start()
};

}  // namespace net
