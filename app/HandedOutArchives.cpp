/*
 * Keeps the handed-out archive paths in time order under one lock. Remember appends and trims by
 * count and age, and Find walks from the newest entry back to match a bare file name.
 */
#include "app/HandedOutArchives.h"

#include <algorithm>

#include "app/JADinfo.h"

namespace app {

void HandedOutArchives::Remember(const std::string& archivePath, Clock::time_point now) {
  base::MutexLock hold(Lock);
  // Dropping an earlier entry for the same path keeps one entry per path and moves it to the back
  // with a fresh time, so the deque stays in time order.
  std::erase_if(Entries, [&](const Entry& entry) { return entry.Path == archivePath; });
  Entries.push_back(Entry{archivePath, BareFileName(archivePath), now});
  // With 33 entries the oldest goes, and so does any front entry older than kKept. The entry just
  // added is never old, so front() is never taken from an empty deque.
  while (Entries.size() > kCapacity || now - Entries.front().Handed > kKept) {
    Entries.pop_front();
  }
}

std::optional<std::string> HandedOutArchives::Find(const std::string& fileName,
                                                   Clock::time_point now) const {
  base::MutexLock hold(Lock);
  for (auto entry = Entries.rbegin(); entry != Entries.rend(); ++entry) {
    if (now - entry->Handed > kKept) {
      break;  // this one and every older one have expired
    }
    if (entry->Name == fileName) {
      return entry->Path;
    }
  }
  return std::nullopt;
}

}  // namespace app
