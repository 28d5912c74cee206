/*
 * Splits a file into lines, reading it in 4096-byte blocks. PeekByte refills the buffer only once
 * it is drained, NextByte consumes the peeked byte, and ReadLine builds lines from the two.
 */
#include "app/TextFileReader.h"

#include <cerrno>

#include "base/Exception.h"

namespace app {

namespace {
constexpr int kCtrlZ = 26;
constexpr std::size_t kBufferSize = 4096;
}  // namespace

void RefuseOversizedDescriptor(const std::string& path, std::int64_t size) {
  if (size > kMaxDescriptorSize) {
    throw base::EFOpenError(path, "Larger than 1 MiB, more than any descriptor");
  }
}

TextFileReader::TextFileReader(const std::string& path) : Buffer(kBufferSize) {
  if (int error = File.OpenForReading(path, base::FileShare::DenyWrite); error != 0) {
    if (error == base::kNotRegularFile) {  // no I/O error code says this plainly
      throw base::EFOpenError(path, base::FileErrorText(error));
    }
    throw base::EInOutError(base::IoErrorCodeOf(error));
  }
  RefuseOversizedDescriptor(path, File.Size());
}

int TextFileReader::PeekByte() {
  // A zero-length read sets AtEnd, so after the end PeekByte keeps returning -1 without calling
  // Read again.
  if (Pos == Filled && !AtEnd) {
    std::ptrdiff_t got = File.Read(Buffer.data(), Buffer.size());
    if (got < 0) {
      throw base::EInOutError(base::IoErrorCodeOf(errno));
    }
    Pos = 0;
    Filled = static_cast<std::size_t>(got);
    AtEnd = got == 0;
  }
  return Pos < Filled ? static_cast<unsigned char>(Buffer[Pos]) : -1;
}

int TextFileReader::NextByte() {
  int byte = PeekByte();
  if (byte >= 0) {
    ++Pos;
  }
  return byte;
}

bool TextFileReader::ReadLine(std::string& line) {
  line.clear();
  int first = PeekByte();
  if (first < 0 || first == kCtrlZ) {
    AtEnd = true;  // Ctrl-Z at a line start ends the file for good
    // Draining the buffer keeps any bytes after the Ctrl-Z from being seen.
    Pos = Filled;
    return false;
  }
  for (;;) {
    int byte = NextByte();
    if (byte < 0 || byte == '\n') {
      return true;
    }
    if (byte == '\r') {
      // For CR LF both bytes are consumed: "a\r\nb" yields "a", then "b".
      if (PeekByte() == '\n') {
        ++Pos;
        return true;
      }
      continue;  // a lone CR is dropped
    }
    if (byte == kCtrlZ) {
      // Discards bytes up to and including the next LF and returns the part before the Ctrl-Z.
      for (int rest = NextByte(); rest >= 0 && rest != '\n'; rest = NextByte()) {
      }
      return true;
    }
    line.push_back(static_cast<char>(byte));
  }
}

}  // namespace app
