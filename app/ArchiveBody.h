// The body of an archive answer: the archive file, or one span of it, as a
// stream that starts at the span's first byte and ends after its last. Each
// read first tells the watcher how many of its bytes have been read before
// it; the connection sends each block before reading the next, so that is
// how many have gone out. A connection that sends the file straight from
// the kernel asks for its direct source before each part instead, which
// tells the watcher the same.
//
// Threading: the connection thread that sends the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/ByteRange.h"
#include "base/TStream.h"

namespace app {

class ArchiveBody : public base::TStream {
 public:
  using Watcher = std::function<void(std::int64_t readBefore)>;

  ArchiveBody(std::unique_ptr<base::TFileStream> file, ByteSpan span, Watcher watcher);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  // Positions count from the span's first byte.
  std::int64_t Seek(std::int64_t offset, base::SeekOrigin origin) override;
  std::int64_t Size() override { return Span.Count(); }
  // The archive file at the span's next byte. Like a read, it first tells
  // the watcher how many bytes went before.
  int DirectSource(std::int64_t& fileOffset) override;

 private:
  std::unique_ptr<base::TFileStream> File;
  ByteSpan Span;
  Watcher Watch;
  std::int64_t At = 0;  // from the span's first byte
};

}  // namespace app
