/*
 * Wraps one read-only descriptor. OpenForReading checks that the path is a regular file,
 * optionally takes a non-blocking flock, and only then stores the descriptor, so a failed open
 * leaves the handle closed. Read, Seek and Size pass straight to the system calls and report
 * failure as -1. IoErrorCodeOf and FileErrorText turn the errno values these calls give, plus
 * kNotRegularFile, into the code and text the error classes use.
 */
#include "base/FileHandle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace base {

FileHandle::~FileHandle() {
  Close();
}

// The source is left at -1 so its destructor closes nothing.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : Descriptor(std::exchange(other.Descriptor, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep -1.
  if (this != &other) {
    Close();
    Descriptor = std::exchange(other.Descriptor, -1);
  }
  return *this;
}

void FileHandle::Close() {
  if (Descriptor >= 0) {
    ::close(Descriptor);  // also releases the flock
    Descriptor = -1;
  }
}

int FileHandle::OpenForReading(const std::string& path, FileShare share) {
  // Any descriptor held before is closed first, so a failed open also leaves the handle closed.
  Close();
  if (path.empty()) {
    return ENOENT;
  }
  // Without waiting: a FIFO opened for reading would wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return errno;
  }
  struct stat info {};
  // A failed fstat reports its own errno; a directory or any non-regular file makes the new
  // descriptor close and the open fail.
  const int type = ::fstat(fd, &info) != 0  ? errno
                   : S_ISDIR(info.st_mode)  ? EISDIR
                   : !S_ISREG(info.st_mode) ? kNotRegularFile
                                            : 0;
  if (type != 0) {
    ::close(fd);
    return type;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // a plain descriptor from here
  if (share != FileShare::DenyNone) {
    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK, which IoErrorCodeOf maps to
    // 32, instead of waiting for it.
    int operation = (share == FileShare::DenyAll ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(fd, operation) != 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
  }
  Descriptor = fd;
  return 0;
}

std::ptrdiff_t FileHandle::Read(void* buffer, std::size_t count) {
  for (;;) {
    // A read interrupted by a signal is retried; every other result, including -1 with another
    // errno, is returned as it is.
    ssize_t got = ::read(Descriptor, buffer, count);
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

std::int64_t FileHandle::Seek(std::int64_t offset, int whence) {
  return ::lseek(Descriptor, offset, whence);
}

std::int64_t FileHandle::Size() const {
  struct stat info {};
  return ::fstat(Descriptor, &info) == 0 ? info.st_size : -1;
}

int IoErrorCodeOf(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return 3;  // the name cannot name a file
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case kNotRegularFile:
      return 5;  // access denied
    case EBADF:
      return 6;  // invalid handle
    case ENOMEM:
      return 8;  // not enough memory
    case EIO:
      return 30;  // read fault
    case EWOULDBLOCK:
      return 32;  // used by another program (lock held)
    case ENOSPC:
    case EDQUOT:
      return 101;  // disk full
    default:
      // Every errno not listed above maps to 31.
      return 31;  // general failure
  }
}

std::string FileErrorText(int errnoValue) {
  std::string text = errnoValue == EWOULDBLOCK       ? "The file is in use by another program"
                     : errnoValue == kNotRegularFile ? "Not a regular file"
                                                     : std::strerror(errnoValue);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, and only a directory is excluded; an empty path is false without
  // a system call.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace base
