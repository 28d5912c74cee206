/*
 * Presents one span of an open archive file as a read-only stream whose position, At, counts from
 * the span's first byte. The constructor places the file at Span.First, and Seek keeps the file's
 * own position equal to Span.First + At. Read and DirectSource both report At to the watcher
 * before they move on.
 */
#include "app/ArchiveBody.h"

#include <algorithm>

namespace app {

ArchiveBody::ArchiveBody(std::unique_ptr<base::TFileStream> file, ByteSpan span, Watcher watcher)
    : File(std::move(file)), Span(span), Watch(std::move(watcher)) {
  File->SetPosition(Span.First);
}

std::size_t ArchiveBody::Read(void* buffer, std::size_t count) {
  if (Watch) {
    Watch(At);
  }
  // left is clamped at 0 so that a position sought past the end reads nothing. With a 10-byte span
  // and At at 12, wanted is 0 and the file is not read.
  const std::int64_t left = std::max<std::int64_t>(0, Span.Count() - At);
  const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, count));
  const std::size_t got = wanted == 0 ? 0 : File->Read(buffer, wanted);
  At += static_cast<std::int64_t>(got);
  return got;
}

int ArchiveBody::DirectSource(std::int64_t& fileOffset) {
  if (Watch) {
    Watch(At);
  }
  std::int64_t ignored = 0;
  const int descriptor = File->DirectSource(ignored);
  // The file's own offset is ignored; the span and At give the offset of the next unsent byte.
  fileOffset = Span.First + At;
  return descriptor;
}

std::size_t ArchiveBody::Write(const void*, std::size_t) {
  return 0;  // read only
}

std::int64_t ArchiveBody::Seek(std::int64_t offset, base::SeekOrigin origin) {
  const std::int64_t from = origin == base::SeekOrigin::Beginning ? 0
                            : origin == base::SeekOrigin::Current ? At
                                                                  : Span.Count();
  const std::int64_t next = std::max<std::int64_t>(0, from + offset);
  if (next != At) {  // asking where the stream is costs no call to the system
    At = next;
    File->SetPosition(Span.First + At);
  }
  return At;
}

}  // namespace app
