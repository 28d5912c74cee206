// What stat tells of a file that changes whenever its content, its size, its
// permissions or the file itself (a new inode) change: caches of what was
// read from a file keep its stamp and read it again once the stamp differs.
// The change time is part of it because it moves with every write and every
// chmod, and nobody can set it back.
//
// Threading: a value type; StampOf may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace base {

struct FileStamp {
  int StatError = 0;  // the errno of a failed stat; every other field is 0 then
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;

  bool Valid() const { return StatError == 0; }
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (following links).
FileStamp StampOf(const std::string& path);

}  // namespace base
