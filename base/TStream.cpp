/*
 * Builds exact reads, writes, sizing and copying on the virtual Read, Write and Seek.
 * TMemoryStream keeps a growable byte buffer with a position, and TFileStream reads through a
 * FileHandle, turning errno values into EFOpenError or EInOutError. TFileStream cannot write, so
 * any WriteBuffer to it with a count above zero throws EWriteError.
 */
#include "base/TStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace base {

std::int64_t TStream::Size() {
  // Seeks to the end to learn the size and then back, so the position is unchanged afterwards.
  std::int64_t position = Position();
  std::int64_t end = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Beginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    std::size_t got = Read(bytes, count);
    // Read giving 0 before count bytes have come means the stream ended early.
    if (got == 0) {
      throw EReadError();
    }
    bytes += got;
    count -= got;
  }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count > 0 && Write(buffer, count) != count) {
    throw EWriteError();
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    // A count of 0 copies the whole source from its start.
    source.SetPosition(0);
    count = source.Size();
  }
  // Example: count 200000 gives a 65537-byte block and chunks of 65537, 65537, 65537 and 3389.
  std::vector<char> block(static_cast<std::size_t>(std::min<std::int64_t>(count, 65536)) + 1);
  std::int64_t left = count;
  while (left > 0) {
    auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(left, block.size()));
    source.ReadBuffer(block.data(), chunk);
    WriteBuffer(block.data(), chunk);
    left -= static_cast<std::int64_t>(chunk);
  }
  return count;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Reading at or past the end, which Seek allows, gives 0.
  if (Pos >= Bytes.size()) {
    return 0;
  }
  std::size_t got = std::min(count, Bytes.size() - Pos);
  std::memcpy(buffer, Bytes.data() + Pos, got);
  Pos += got;
  return got;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) {
    return 0;
  }
  if (Pos + count > Bytes.size()) {
    // Writing past the end grows the buffer and zero-fills the gap: at Pos 10 on 4 bytes, writing
    // 2 gives 12 bytes, with bytes 4 to 9 zero.
    Bytes.resize(Pos + count);
  }
  std::memcpy(Bytes.data() + Pos, buffer, count);
  Pos += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = origin == SeekOrigin::Beginning ? 0
                      : origin == SeekOrigin::Current ? static_cast<std::int64_t>(Pos)
                                                      : static_cast<std::int64_t>(Bytes.size());
  // Clamped below at 0 but not above the size; a later Write fills the gap.
  Pos = static_cast<std::size_t>(std::max<std::int64_t>(0, base + offset));
  return static_cast<std::int64_t>(Pos);
}

void TMemoryStream::SetSize(std::int64_t size) {
  Bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
  // The position is pulled back if the buffer shrank below it.
  Pos = std::min(Pos, Bytes.size());
}

void TMemoryStream::Clear() {
  Bytes.clear();
  Pos = 0;
}

TFileStream::TFileStream(const std::string& path, FileShare share) : Path(path) {
  if (int error = File.OpenForReading(path, share); error != 0) {
    throw EFOpenError(path, FileErrorText(error));
  }
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::ptrdiff_t got = File.Read(buffer, count);
  if (got < 0) {
    throw EInOutError(IoErrorCodeOf(errno));
  }
  return static_cast<std::size_t>(got);
}

std::size_t TFileStream::Write(const void*, std::size_t) {
  return 0;  // opened for reading only; WriteBuffer turns this into EWriteError
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Beginning ? SEEK_SET
               : origin == SeekOrigin::Current ? SEEK_CUR
                                               : SEEK_END;
  return File.Seek(offset, whence);
}

std::int64_t TFileStream::Size() {
  return File.Size();
}

int TFileStream::DirectSource(std::int64_t& fileOffset) {
  fileOffset = File.Seek(0, SEEK_CUR);
  // The descriptor stays owned by File; -1 means the current offset could not be read.
  return fileOffset < 0 ? -1 : File.NativeDescriptor();
}

}  // namespace base
