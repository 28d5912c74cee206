// The record of a window-less run for the people who script it: every suite
// queued (its files, what its descriptor says, the suite check's verdict)
// and every transfer of its descriptor and archive (to whom, how much of
// it, when, for how long, how it ended), written as JSON at the end.
//
// Transfers are matched to suites by path: a descriptor by its path, an
// archive by the archive path queued. Only an archive transfer's last update
// (the one that says how it ended) is kept; its duration runs up to the
// moment the report hears of it. Transfers of files that no queued suite
// names are left out.
//
// Texts are bytes as the system holds them; valid UTF-8 is written as it
// stands, any other byte as the character of the same number (Latin-1), so
// the report is always valid JSON.
//
// Threading: one thread only (the main thread, which hears the transfers
// through the core's dispatcher).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/DescriptorTransfer.h"
#include "app/SuiteCheck.h"
#include "app/Transfer.h"

namespace app {

class TransferReport {
 public:
  // A suite that was queued. Reads its descriptor's name and version (empty
  // when it cannot be read) and checks it.
  void AddSuite(const std::string& descriptorPath, const std::string& archivePath);
  // An update of an archive transfer; only the last one of each counts.
  void AddArchiveTransfer(const Transfer& update);
  void AddDescriptorTransfer(const DescriptorTransfer& sent);

  std::string Json() const;
  // Writes Json() to the file, replacing it. Raises base::Exception with the
  // path and the system's reason when it cannot.
  void WriteTo(const std::string& path) const;

 private:
  struct Sent {
    bool Archive = false;
    std::string ClientAddress;
    std::string UserAgent;
    std::int64_t FirstByte = 0;
    std::int64_t BytesSent = 0;
    std::int64_t BytesTotal = 0;
    std::chrono::system_clock::time_point Started;
    std::chrono::milliseconds Duration{0};
    std::string Result;  // "complete", "failed" or "cancelled"
    std::string Reason;  // empty when complete
    bool QueuedAgain = false;
  };
  struct Suite {
    std::string DescriptorPath;
    std::string ArchivePath;
    std::string Name;
    std::string Version;
    SuiteVerdict Verdict;
    std::vector<Sent> Transfers;
  };

  Suite* SuiteOfDescriptor(const std::string& path);
  Suite* SuiteOfArchive(const std::string& path);
  static void WriteSuite(std::string& out, const Suite& suite);
  static void WriteSent(std::string& out, const Sent& sent);

  std::vector<Suite> Suites;
};

// The text as a JSON string, quotes included (see the class comment).
std::string JsonString(const std::string& text);

}  // namespace app
