// Carries window updates (log lines, grid writes) to the main thread in the
// order in which any thread asked for them.
//
// Post() on the main thread first runs whatever other threads queued before
// it, then the new task, so the main thread's own updates never overtake
// earlier ones. Post() on another thread queues the task and, when the queue
// was empty, asks the view to have Drain() called on the main thread; it
// never waits. Drain() runs tasks until the queue is empty, so a task queued
// behind others is run by the drain already asked for.
//
// Threading: Post from any thread; Drain on the main thread only (the thread
// that constructed the dispatcher). Lock guards Pending and is never held
// while a task runs.
#pragma once

#include <deque>
#include <functional>
#include <thread>

#include "base/Mutex.h"

namespace app {

class MainThreadDispatcher {
 public:
  using Task = std::function<void()>;

  // wake is called (without the lock) after a task was queued from another
  // thread; it must make the main thread call Drain() soon.
  explicit MainThreadDispatcher(std::function<void()> wake);

  void Post(Task task);
  void Drain();
  bool OnMainThread() const { return std::this_thread::get_id() == MainThread; }

 private:
  std::thread::id MainThread;
  std::function<void()> Wake;
  base::Mutex Lock;
  std::deque<Task> Pending GUARDED_BY(Lock);
};

}  // namespace app
