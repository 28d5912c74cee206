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
#include <unordered_map>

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

// Stamps of many files, most of them in a few folders: each folder is
// opened once (O_PATH) and each file is looked up in it by its own name,
// so a stamp costs one name's lookup instead of the whole path's. What it
// gives is what StampOf gives for the same path at the same moment; keep
// one only for a short pass over the files (a folder renamed meanwhile is
// still the one opened).
//
// Threading: one thread.
class FileStamper {
 public:
  FileStamper() = default;
  ~FileStamper();
  FileStamper(const FileStamper&) = delete;
  FileStamper& operator=(const FileStamper&) = delete;

  FileStamp Of(const std::string& path);

 private:
  // The open folder; -1 when it cannot be opened (the path is then
  // stamped whole, which reports why).
  int FolderOf(const std::string& folder);

  std::unordered_map<std::string, int> Folders;
};

}  // namespace base
