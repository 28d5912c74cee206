/*
 * Reads /proc/locks into a set of inode numbers. Parse keeps the number after the last colon of
 * each whitespace-separated field with at least two colons. MayHold answers true for every inode
 * when the list could not be read.
 */
#include "base/HeldLocks.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace base {

namespace {

// The inode number of a "MAJOR:MINOR:INODE" field; false for other fields.
bool InodeOfField(std::string_view field, std::uint64_t& inode) {
  const std::size_t first = field.find(':');
  const std::size_t last = field.rfind(':');
  // Needs two distinct colons: "08:02:1234" gives 1234, while "1:" or a plain number is skipped.
  if (first == std::string_view::npos || first == last) {
    return false;
  }
  const char* begin = field.data() + last + 1;
  const char* end = field.data() + field.size();
  auto [stop, error] = std::from_chars(begin, end, inode);
  // The digits must fill the rest of the field; a trailing character, or no digit at all, rejects
  // it.
  return error == std::errc() && stop == end && begin != end;
}

}  // namespace

HeldLocks HeldLocks::Unknown() {
  return HeldLocks();
}

HeldLocks HeldLocks::Parse(std::string_view text) {
  HeldLocks locks;
  // Known even for an empty text, which then means that no file is locked.
  locks.Known = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(" \t\n", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::uint64_t inode = 0;
    // Runs of separators produce empty fields, which end > start skips.
    if (end > start && InodeOfField(text.substr(start, end - start), inode)) {
      locks.Inodes.insert(inode);
    }
    start = end + 1;
  }
  return locks;
}

HeldLocks HeldLocks::Snapshot() {
  std::ifstream list("/proc/locks");
  if (!list) {
    return Unknown();
  }
  std::ostringstream text;
  text << list.rdbuf();
  if (list.bad()) {
    return Unknown();
  }
  return Parse(text.str());
}

bool HeldLocks::MayHold(std::uint64_t inode) const {
  return !Known || Inodes.contains(inode);
}

}  // namespace base
