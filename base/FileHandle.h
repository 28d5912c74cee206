// An open file descriptor for reading, closed when the handle goes away, and
// the one place where file-system errno values become the system's I/O error
// codes and texts.
//
// Sharing follows the platform's advisory locks: DenyWrite takes a shared
// flock (others may read, a writer that locks is refused), DenyAll takes an
// exclusive one (nobody else that locks may open it). A file that cannot be
// locked fails with EWOULDBLOCK, which maps to the sharing-violation code 32.
//
// Threading: a handle belongs to one thread at a time; the free functions are
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

enum class FileShare { DenyNone, DenyWrite, DenyAll };

// What OpenForReading returns for a path that is neither a regular file nor
// a directory. No errno has this value; IoErrorCodeOf and FileErrorText
// know it ("Not a regular file").
inline constexpr int kNotRegularFile = 100000;

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Opens path read-only with the given sharing; returns 0 or an errno value.
  // Only regular files open: a directory is refused with EISDIR, anything
  // else (a FIFO, a device, a socket) with kNotRegularFile, and opening
  // never waits on such a file (a FIFO with no writer would block).
  int OpenForReading(const std::string& path, FileShare share);

  // Reads up to count bytes; returns the number read (0 at the end) or -1 with
  // errno set.
  std::ptrdiff_t Read(void* buffer, std::size_t count);
  std::int64_t Seek(std::int64_t offset, int whence);
  std::int64_t Size() const;
  bool IsOpen() const { return Descriptor >= 0; }
  // The open descriptor (-1 when closed), for calls that read the file in
  // the kernel; it stays the handle's.
  int NativeDescriptor() const { return Descriptor; }
  void Close();

 private:
  int Descriptor = -1;
};

// The system's I/O error code for a file-system errno (ENOENT -> 2,
// EACCES -> 5, EWOULDBLOCK on a lock -> 32, ...).
int IoErrorCodeOf(int errnoValue);

// The operating system's text for a file-system errno, without trailing
// blanks, line breaks or full stops.
std::string FileErrorText(int errnoValue);

// True when a regular file (not a directory) exists at the path.
bool FileExists(const std::string& path);

}  // namespace base
