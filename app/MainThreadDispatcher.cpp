#include "app/MainThreadDispatcher.h"

#include <limits>

namespace app {

MainThreadDispatcher::MainThreadDispatcher(std::function<void()> wake, LineSink showLines)
    : MainThread(std::this_thread::get_id()),
      Wake(std::move(wake)),
      ShowLines(std::move(showLines)) {}

void MainThreadDispatcher::Post(Task task) {
  if (OnMainThread()) {
    RunPending(std::numeric_limits<std::size_t>::max());
    task();
    return;
  }
  bool ask = false;
  {
    base::MutexLock hold(Lock);
    Pending.emplace_back(std::move(task));
    ask = AskForDrain();
  }
  WakeIf(ask);
}

void MainThreadDispatcher::PostLine(std::string line) {
  if (OnMainThread()) {
    RunPending(std::numeric_limits<std::size_t>::max());
    if (ShowLines) {
      ShowLines(Lines{std::move(line)});
    }
    return;
  }
  bool ask = false;
  {
    base::MutexLock hold(Lock);
    Lines* batch = Pending.empty() ? nullptr : std::get_if<Lines>(&Pending.back());
    if (batch) {
      batch->push_back(std::move(line));
    } else {
      Pending.emplace_back(Lines{std::move(line)});
    }
    ask = AskForDrain();
  }
  WakeIf(ask);
}

bool MainThreadDispatcher::AskForDrain() {
  const bool ask = !DrainAsked;
  DrainAsked = true;
  return ask;
}

void MainThreadDispatcher::WakeIf(bool ask) const {
  if (ask && Wake) {
    Wake();
  }
}

void MainThreadDispatcher::Drain() {
  std::size_t queued = 0;
  {
    base::MutexLock hold(Lock);
    // From here on this drain takes care of what is queued; work queued
    // after this point asks for a drain of its own.
    DrainAsked = false;
    queued = Pending.size();
  }
  RunPending(queued);
  WakeForLeftovers();
}

void MainThreadDispatcher::RunPending(std::size_t limit) {
  for (std::size_t done = 0; done < limit; ++done) {
    Entry next;
    {
      base::MutexLock hold(Lock);
      if (Pending.empty()) {
        return;
      }
      // Taken off the queue before it runs: lines that arrive meanwhile
      // start a batch of their own instead of growing this one.
      next = std::move(Pending.front());
      Pending.pop_front();
    }
    try {
      Run(next);
    } catch (...) {
      // The entries behind a failed one would otherwise wait for a wake
      // that nobody asks for any more.
      WakeForLeftovers();
      throw;
    }
  }
}

void MainThreadDispatcher::Run(Entry& entry) {
  if (Task* task = std::get_if<Task>(&entry)) {
    (*task)();
  } else if (ShowLines) {
    ShowLines(std::get<Lines>(entry));
  }
}

void MainThreadDispatcher::WakeForLeftovers() {
  bool ask = false;
  {
    base::MutexLock hold(Lock);
    ask = !Pending.empty() && AskForDrain();
  }
  WakeIf(ask);
}

}  // namespace app
