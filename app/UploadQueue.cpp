/*
 * Keeps the queued paths in one vector under one mutex; every public method takes the lock for its
 * whole body. Add and PutFront refuse a path that equals an entry without regard to case, using
 * Holds and its Folded memo of already-folded entries. Take and Move match entries byte for byte
 * instead.
 */
#include "app/UploadQueue.h"

#include <algorithm>

#include "base/Exception.h"

namespace app {

std::size_t UploadQueue::Count() const {
  base::MutexLock hold(Lock);
  return Paths.size();
}

std::vector<std::string> UploadQueue::Entries() const {
  base::MutexLock hold(Lock);
  return Paths;
}

std::vector<std::string> UploadQueue::Front(std::size_t count) const {
  base::MutexLock hold(Lock);
  // Clamping with min keeps the end iterator inside the vector when count exceeds the size.
  return std::vector<std::string>(
      Paths.begin(), Paths.begin() + static_cast<std::ptrdiff_t>(std::min(count, Paths.size())));
}

bool UploadQueue::Holds(const std::string& path) {
  // The caller must hold Lock. The memo is cleared once it grows past twice the queue plus 16:
  // with 10 entries, that happens when it holds 37.
  if (Folded.size() > 2 * Paths.size() + 16) {
    Folded.clear();
  }
  // The path is folded once, then compared with each entry's memoized folding.
  const LocaleFoldedText wanted(path);
  for (const std::string& entry : Paths) {
    auto folded = Folded.find(entry);
    if (folded == Folded.end()) {
      folded = Folded.emplace(entry, LocaleFoldedText(entry)).first;
    }
    if (folded->second.Same(wanted)) {
      return true;
    }
  }
  return false;
}

bool UploadQueue::Add(const std::string& path) {
  base::MutexLock hold(Lock);
  const bool known = Holds(path);
  if (!known) {
    Paths.push_back(path);
  }
  return !known;
}

bool UploadQueue::PutFront(const std::string& path) {
  base::MutexLock hold(Lock);
  const bool known = Holds(path);
  if (!known) {
    Paths.insert(Paths.begin(), path);
  }
  return !known;
}

bool UploadQueue::RemoveAt(int index) {
  base::MutexLock hold(Lock);
  // A negative index is rejected before the cast, where it would otherwise wrap to a huge size.
  if (index < 0 || static_cast<std::size_t>(index) >= Paths.size()) {
    throw base::EListError(index);
  }
  Paths.erase(Paths.begin() + index);
  return Paths.empty();
}

std::string UploadQueue::Head() const {
  base::MutexLock hold(Lock);
  if (Paths.empty()) {
    throw base::EListError(0);
  }
  return Paths.front();
}

bool UploadQueue::Take(const std::string& path, bool& queueEmpty) {
  base::MutexLock hold(Lock);
  const auto found = std::find(Paths.begin(), Paths.end(), path);
  const bool held = found != Paths.end();
  if (held) {
    Paths.erase(found);
  }
  queueEmpty = Paths.empty();
  return held;
}

std::optional<std::string> UploadQueue::PeekHead() const {
  base::MutexLock hold(Lock);
  return Paths.empty() ? std::nullopt : std::optional<std::string>(Paths.front());
}

std::string UploadQueue::TakeHead(bool& queueEmpty) {
  base::MutexLock hold(Lock);
  if (Paths.empty()) {
    throw base::EListError(0);
  }
  // Moved out before the erase, which shifts every later entry down by one.
  std::string head = std::move(Paths.front());
  Paths.erase(Paths.begin());
  queueEmpty = Paths.empty();
  return head;
}

void UploadQueue::Clear() {
  base::MutexLock hold(Lock);
  Paths.clear();
}

// Reordering by the user.

bool UploadQueue::Move(const std::string& path, const std::string& target) {
  base::MutexLock hold(Lock);
  const auto from = std::find(Paths.begin(), Paths.end(), path);
  const auto to = std::find(Paths.begin(), Paths.end(), target);
  if (from == Paths.end() || to == Paths.end() || from == to) {
    return false;
  }
  // A rotation of the span between them keeps everyone else in order.
  if (from < to) {
    // Path stands first: for A B C D, moving A to C rotates A..C left, giving B C A D.
    std::rotate(from, from + 1, to + 1);
  } else {
    // Path stands later: for A B C D, moving D to B rotates B..D, giving A D B C.
    std::rotate(to, from, from + 1);
  }
  return true;
}

}  // namespace app
