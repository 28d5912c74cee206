// A list of object references guarded by its own lock: the server's peer
// threads and listener threads, and a thread manager's threads. Every add,
// remove and count takes the lock; ForEach runs a function on every item
// while holding it, so an item cannot leave meanwhile.
//
// Threading: any thread may call anything. The items are not owned.
#pragma once

#include <algorithm>
#include <vector>

#include "base/Mutex.h"

namespace net {

template <class T>
class TNetThreadSafeList {
 public:
  void Add(T* item) {
    base::MutexLock lock(Guard);
    Items.push_back(item);
  }
  // Removes item; false when it was not in the list.
  bool Remove(T* item) {
    base::MutexLock lock(Guard);
    auto found = std::find(Items.begin(), Items.end(), item);
    if (found == Items.end()) {
      return false;
    }
    Items.erase(found);
    return true;
  }
  bool Contains(T* item) {
    base::MutexLock lock(Guard);
    return std::find(Items.begin(), Items.end(), item) != Items.end();
  }
  int Count() {
    base::MutexLock lock(Guard);
    return static_cast<int>(Items.size());
  }
  bool IsEmpty() { return Count() == 0; }
  template <class Function>
  void ForEach(Function function) {
    base::MutexLock lock(Guard);
    for (T* item : Items) {
      function(*item);
    }
  }
  // Runs function with the lock held (for a change that must happen
  // together with a membership change).
  template <class Function>
  auto Locked(Function function) {
    base::MutexLock lock(Guard);
    return function(Items);
  }

 private:
  base::Mutex Guard;
  std::vector<T*> Items GUARDED_BY(Guard);
};

}  // namespace net
