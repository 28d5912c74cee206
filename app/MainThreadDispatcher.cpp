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
  {
    std::lock_guard hold(Lock);
    Pending.push_back(std::move(task));
  }
  if (Wake) {
    Wake();
  }
}

void MainThreadDispatcher::Drain() {
  for (;;) {
    Task next;
    {
      std::lock_guard hold(Lock);
      if (Pending.empty()) {
        return;
      }
      next = std::move(Pending.front());
      Pending.pop_front();
    }
    next();
  }
}

}  // namespace app
