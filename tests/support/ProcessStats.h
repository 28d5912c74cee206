// The test process as the kernel sees it: open descriptors, threads,
// resident and peak resident memory, read from /proc/self.
//
// Threading: any thread; each call reads the process's state afresh.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// A number from a "Name:   value" line of /proc/self/status (kB for sizes).
inline long StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) {
      return std::stol(line.substr(name.size() + 1));
    }
  }
  return -1;
}

inline int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

struct ProcessStats {
  int Descriptors = 0;
  long Threads = 0;
  long RssKiB = 0;
  long PeakRssKiB = 0;
};

inline ProcessStats Measure() {
  return {OpenDescriptors(), StatusField("Threads"), StatusField("VmRSS"), StatusField("VmHWM")};
}

// Starts a new peak: VmHWM drops to the present resident size.
inline void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace testsupport
