// The archives handed out lately: each suite whose archive a download took
// off the queue, remembered for a while so that a client fetching that
// archive in parts, or resuming it after a broken download, gets the same
// archive again instead of the next suite's. The newest 32 are kept, each for
// 10 minutes; nothing is written anywhere.
//
// Threading: any thread; Lock guards Entries.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "base/Mutex.h"

namespace app {

class HandedOutArchives {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kCapacity = 32;
  static constexpr Clock::duration kKept = std::chrono::minutes(10);

  // Remembers the archive as handed out at now (again, if it was already).
  void Remember(const std::string& archivePath, Clock::time_point now = Clock::now());
  // The newest archive handed out within kKept of now whose bare file name is
  // fileName (exactly, letter case included).
  std::optional<std::string> Find(const std::string& fileName,
                                  Clock::time_point now = Clock::now()) const;

 private:
  struct Entry {
    std::string Path;
    std::string Name;
    Clock::time_point Handed;
  };

  mutable base::Mutex Lock;
  std::deque<Entry> Entries GUARDED_BY(Lock);  // oldest first
};

}  // namespace app
