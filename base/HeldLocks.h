// Which files someone holds a lock on right now, system-wide, as the kernel
// lists them in /proc/locks: a snapshot that lets a caller skip opening a
// file only to learn whether a lock keeps it from being opened.
//
// It answers by inode number alone, on purpose: the device the kernel lists
// is the file system's own, which on some file systems (btrfs subvolumes,
// overlays) differs from the one stat reports, and an inode number that
// merely matches one on another device costs nothing but an open that was
// not needed. Every kind of lock counts (flock, POSIX, leases), for the same
// reason. When the list cannot be read, every file may be locked.
//
// Threading: a value; Snapshot may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace base {

class HeldLocks {
 public:
  // The locks the kernel lists now; unknown when /proc/locks cannot be read.
  static HeldLocks Snapshot();
  // The locks of a text in the format of /proc/locks.
  static HeldLocks Parse(std::string_view text);
  // Nothing is known: every file may be locked.
  static HeldLocks Unknown();

  // False only when no lock is held on a file with this inode number.
  bool MayHold(std::uint64_t inode) const;

 private:
  bool Known = false;
  std::unordered_set<std::uint64_t> Inodes;
};

}  // namespace base
