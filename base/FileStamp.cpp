#include "base/FileStamp.h"

#include <sys/stat.h>

#include <cerrno>

namespace base {

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  FileStamp stamp;
  if (::stat(path.c_str(), &info) != 0) {
    stamp.StatError = errno;
    return stamp;
  }
  constexpr std::int64_t kNs = 1000000000;
  stamp.Size = info.st_size;
  stamp.ModifiedNs = std::int64_t{info.st_mtim.tv_sec} * kNs + info.st_mtim.tv_nsec;
  stamp.ChangedNs = std::int64_t{info.st_ctim.tv_sec} * kNs + info.st_ctim.tv_nsec;
  stamp.Device = info.st_dev;
  stamp.Inode = info.st_ino;
  return stamp;
}

}  // namespace base
