// The suite check: predicts, before a suite is sent, whether a handset would
// install it or reject it with one of the over-the-air install codes, and
// says why in plain words with the two values that disagree.
//
// A handset reads the descriptor, downloads the archive, compares its size,
// opens it as a JAR and compares the manifest. The check follows that road
// and reports the first cause it meets:
//   906  the descriptor cannot be read, lacks MIDlet-Name, MIDlet-Version,
//        MIDlet-Vendor, MIDlet-Jar-URL or MIDlet-Jar-Size, or its
//        MIDlet-Jar-Size is not a number;
//   907  the archive's file name holds ".jad" (the server would answer the
//        request for it with the descriptor), or the archive file cannot be
//        read at all;
//   904  the archive's size in bytes differs from MIDlet-Jar-Size;
//   907  the archive is not a readable ZIP/JAR or has no readable manifest;
//   905  MIDlet-Name, MIDlet-Version or MIDlet-Vendor differ between the
//        descriptor and the manifest; in a signed suite (MIDlet-Jar-RSA-SHA1
//        in the descriptor) any attribute present in both differs.
// Warnings (no code) are added whatever the verdict: a MIDlet-Version that is
// not one to three dot-separated numbers, and a MIDlet-<n> whose class the
// archive's directory does not list.
//
// Values are compared with surrounding blanks and tabs removed, as handsets
// read them; names compare byte for byte.
//
// Threading: CheckSuiteFiles and ReadDescriptorAttributes are stateless. A
// SuiteCheck may be called from any number of threads at once; its cache has
// one lock, never held while files are read.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/JarManifest.h"
#include "base/FileStamp.h"
#include "base/Mutex.h"

namespace app {

struct SuiteVerdict {
  int Code = 0;  // 0 when a handset should accept the suite, else 904 to 907
  // One sentence: "Handset would reject it: 904, ..." or
  // "Handset should accept it: ...".
  std::string Reason;
  std::vector<std::string> Warnings;  // plain sentences, possibly none

  bool Rejected() const { return Code != 0; }
  // The reason and then each warning, one per line (a row's tooltip).
  std::string Text() const;

  bool operator==(const SuiteVerdict&) const = default;
};

// Every "Name: value" line of the descriptor, by the descriptor's line rules;
// a repeated name keeps its first place and its last value. Raises
// base::EInOutError when the descriptor cannot be opened or read.
AttributeList ReadDescriptorAttributes(const std::string& descriptorPath);

// The verdict for a suite whose descriptor cannot be read, with the reason
// the reader gave: 906, as the check itself says.
SuiteVerdict UnreadableDescriptorVerdict(const std::string& problem);

// Checks the suite's two files now, without a cache. Never throws for a bad
// suite: files that cannot be read become 906 or 907 verdicts.
SuiteVerdict CheckSuiteFiles(const std::string& descriptorPath, const std::string& archivePath);

class SuiteCheck {
 public:
  // Past this many suites the cache starts afresh.
  static constexpr std::size_t kMaxCachedSuites = 256;

  // The verdict for a queued archive path; its descriptor is
  // DescriptorPathOf(archivePath).
  SuiteVerdict Check(const std::string& archivePath);
  // The verdict for the pair. A pair whose two files keep their size,
  // modification and change times and inode is answered from the cache.
  SuiteVerdict Check(const std::string& descriptorPath, const std::string& archivePath);

  // How many checks have read the files (cache misses) so far.
  std::size_t FileReads() const { return Reads.load(); }

 private:
  struct Entry {
    base::FileStamp Descriptor;
    base::FileStamp Archive;
    SuiteVerdict Verdict;
  };

  base::Mutex Lock;
  std::map<std::pair<std::string, std::string>, Entry> Cache GUARDED_BY(Lock);
  std::atomic<std::size_t> Reads{0};
};

}  // namespace app
