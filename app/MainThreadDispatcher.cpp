#include "app/MainThreadDispatcher.h"

namespace app {

MainThreadDispatcher::MainThreadDispatcher(std::function<void()> wake)
    : MainThread(std::this_thread::get_id()), Wake(std::move(wake)) {}

void MainThreadDispatcher::Post(Task task) {
  if (OnMainThread()) {
    Drain();
    task();
    return;
  }
  bool first = false;
  {
    base::MutexLock hold(Lock);
    first = Pending.empty();
    Pending.push_back(std::move(task));
  }
  // Tasks queued behind others need no wake of their own: the drain asked
  // for the first runs until the queue is empty.
  if (first && Wake) {
    Wake();
  }
}

void MainThreadDispatcher::Drain() {
  for (;;) {
    Task next;
    {
      base::MutexLock hold(Lock);
      if (Pending.empty()) {
        return;
      }
      next = std::move(Pending.front());
      Pending.pop_front();
    }
    try {
      next();
    } catch (...) {
      // The tasks behind a failed one would otherwise wait for a wake that
      // nobody asks for any more.
      bool more = false;
      {
        base::MutexLock hold(Lock);
        more = !Pending.empty();
      }
      if (more && Wake) {
        Wake();
      }
      throw;
    }
  }
}

}  // namespace app
