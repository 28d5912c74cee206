// Reads a text file line by line with the classic text-file rules that the
// descriptor reader relies on:
//   LF ends a line; CR LF ends a line; a CR not followed by LF is dropped;
//   byte 26 (Ctrl-Z) at the start of a line ends the file; byte 26 inside a
//   line ends that line and the rest of its physical line is skipped; the end
//   of the data ends the last line. A final terminator gives no extra line.
//
// The file is opened read-only; others may read it but not write it while it
// is open. Open and read failures raise EInOutError with the I/O error code.
// A file larger than kMaxDescriptorSize, and one that is not a regular file
// (a FIFO, a device), are refused with EFOpenError: no descriptor comes
// near that size, and what is read must not be without end.
//
// Threading: one reader belongs to one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/FileHandle.h"

namespace app {

inline constexpr std::int64_t kMaxDescriptorSize = 1024 * 1024;

// Raises base::EFOpenError when a descriptor file of size bytes is larger
// than kMaxDescriptorSize ("Cannot open file "<path>". Larger than 1 MiB,
// more than any descriptor").
void RefuseOversizedDescriptor(const std::string& path, std::int64_t size);

class TextFileReader {
 public:
  explicit TextFileReader(const std::string& path);

  // Reads the next line into line; false at the end of the file.
  bool ReadLine(std::string& line);

 private:
  // Next byte of the file, or -1 at the end of the data.
  int NextByte();
  int PeekByte();

  base::FileHandle File;
  std::vector<char> Buffer;
  std::size_t Pos = 0;
  std::size_t Filled = 0;
  bool AtEnd = false;
};

}  // namespace app
