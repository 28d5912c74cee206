// The ordered list of queued suites: full archive paths, head first, without
// two entries that differ only in letter case.
//
// Threading: every operation takes the queue's one lock, so the main thread
// and any number of connection threads may call them at once. Add looks up
// and appends under one hold; TakeHead reads and removes the head under one
// hold, so two downloads never get the same suite.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/LocaleText.h"
#include "base/Mutex.h"

namespace app {

class UploadQueue {
 public:
  std::size_t Count() const;
  std::vector<std::string> Entries() const;
  // The first entries, at most count of them.
  std::vector<std::string> Front(std::size_t count) const;

  // Appends the path unless an entry equals it without regard to case;
  // returns false (and changes nothing) for such a duplicate.
  bool Add(const std::string& path);

  // Puts the path before every entry unless an entry equals it without
  // regard to case; returns false (and changes nothing) for such a duplicate.
  bool PutFront(const std::string& path);

  // Removes the entry at index; returns true when the queue is empty
  // afterwards. Raises base::EListError for an index outside the queue.
  bool RemoveAt(int index);

  // The head entry. Raises base::EListError(0) on an empty queue.
  std::string Head() const;

  // Removes the entry equal to path (byte for byte), wherever it stands;
  // false when there is none. queueEmpty tells whether the queue is empty
  // afterwards.
  bool Take(const std::string& path, bool& queueEmpty);

  // The head entry; none on an empty queue.
  std::optional<std::string> PeekHead() const;

  // Reads and removes the head; queueEmpty tells whether the queue is empty
  // afterwards. Raises base::EListError(0) on an empty queue.
  std::string TakeHead(bool& queueEmpty);

  // Empties the queue.
  void Clear();

  // Reordering by the user. Moves the entry equal to path (byte for byte)
  // to the place of the entry equal to target: after it when path stood
  // before it, before it otherwise, the others keeping their order. False,
  // with nothing changed, when either is not queued or they are the same.
  bool Move(const std::string& path, const std::string& target);

 private:
  bool Holds(const std::string& path) REQUIRES(Lock);

  mutable base::Mutex Lock;
  std::vector<std::string> Paths GUARDED_BY(Lock);
  // The entries made ready for comparison, by path: a memo that spares Add
  // decoding every entry again. It may keep paths that left; they are
  // dropped once it holds twice as many as the queue.
  std::unordered_map<std::string, LocaleFoldedText> Folded GUARDED_BY(Lock);
};

}  // namespace app
