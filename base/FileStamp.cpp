/*
 * Turns stat results into FileStamp values, either one path at a time or through FileStamper,
 * which keeps one O_PATH descriptor per folder for its lifetime and stats each file relative to
 * it.
 */
#include "base/FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace base {

namespace {

FileStamp StampOfInfo(const struct stat& info) {
  FileStamp stamp;
  constexpr std::int64_t kNs = 1000000000;
  stamp.Size = info.st_size;
  // Seconds and nanoseconds are joined into one nanosecond count, so stamps compare with a plain
  // ==.
  stamp.ModifiedNs = std::int64_t{info.st_mtim.tv_sec} * kNs + info.st_mtim.tv_nsec;
  stamp.ChangedNs = std::int64_t{info.st_ctim.tv_sec} * kNs + info.st_ctim.tv_nsec;
  stamp.Device = info.st_dev;
  stamp.Inode = info.st_ino;
  return stamp;
}

FileStamp FailedStamp() {
  FileStamp stamp;
  // Reads errno, so it must run right after the failed stat, before another call can change it.
  stamp.StatError = errno;
  return stamp;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? StampOfInfo(info) : FailedStamp();
}

FileStamper::~FileStamper() {
  for (const auto& [folder, descriptor] : Folders) {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }
}

int FileStamper::FolderOf(const std::string& folder) {
  auto known = Folders.find(folder);
  // A folder that fails to open is cached as -1 too, so it is not tried again; Of then stamps such
  // paths whole.
  if (known == Folders.end()) {
    const int descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    known = Folders.emplace(folder, descriptor).first;
  }
  return known->second;
}

FileStamp FileStamper::Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) {
    return StampOf(path);
  }
  // Example: "/var/log/x" looks up "x" in "/var/log", and "/x" uses "/". A path with no slash, or
  // one ending in a slash, went to StampOf above.
  const int folder = FolderOf(slash == 0 ? std::string("/") : path.substr(0, slash));
  if (folder < 0) {
    return StampOf(path);
  }
  struct stat info {};
  // Flags 0 follow symbolic links, as stat does, so the result matches StampOf.
  return ::fstatat(folder, path.c_str() + slash + 1, &info, 0) == 0 ? StampOfInfo(info)
                                                                    : FailedStamp();
}

}  // namespace base
