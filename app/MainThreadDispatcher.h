// Carries window updates (log lines, grid writes) to the main thread in the
// order in which any thread asked for them.
//
// Post() on the main thread first runs whatever other threads queued before
// it, then the new task, so the main thread's own updates never overtake
// earlier ones. Post() on another thread queues the task and, unless a drain
// is asked for already, asks the view to have Drain() called on the main
// thread; it never waits.
//
// Log lines go through PostLine() and reach the window through the line
// sink. A line queued right behind other lines, with no task between them,
// joins their batch, so a burst of lines costs the main thread one call of
// the sink instead of one hand-off per line, and lines still never pass a
// grid write or another line.
//
// Drain() runs the tasks and line batches that were queued when it began (a
// batch takes further lines until the drain takes it off the queue). What
// other threads queue behind them waits for a drain of its own, asked for
// through wake, so that in a flood of updates the window's own events
// (clicks, painting) get their turn between drains.
//
// Threading: Post and PostLine from any thread; Drain on the main thread
// only (the thread that constructed the dispatcher). Lock guards Pending
// and DrainAsked and is never held while a task or the sink runs.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/Mutex.h"

namespace app {

class MainThreadDispatcher {
 public:
  using Task = std::function<void()>;
  using Lines = std::vector<std::string>;
  // Shows log lines (never none) in the given order, on the main thread.
  using LineSink = std::function<void(const Lines&)>;

  // wake is called (without the lock) after work was queued from another
  // thread; it must make the main thread call Drain() soon. showLines
  // receives the log lines of PostLine; without one they are dropped.
  explicit MainThreadDispatcher(std::function<void()> wake, LineSink showLines = {});

  void Post(Task task);
  void PostLine(std::string line);
  void Drain();
  bool OnMainThread() const { return std::this_thread::get_id() == MainThread; }

 private:
  // A task, or a batch of log lines queued one after the other.
  using Entry = std::variant<Task, Lines>;

  // Marks a drain as asked for; true when this call is the one to ask.
  bool AskForDrain() REQUIRES(Lock);
  void WakeIf(bool ask) const;
  // Runs entries until the queue is empty or limit of them have run.
  void RunPending(std::size_t limit);
  void Run(Entry& entry);
  // Asks for a drain when work is left and nobody has asked yet.
  void WakeForLeftovers();

  std::thread::id MainThread;
  std::function<void()> Wake;
  LineSink ShowLines;
  base::Mutex Lock;
  std::deque<Entry> Pending GUARDED_BY(Lock);
  // A drain was asked for and has not begun yet.
  bool DrainAsked GUARDED_BY(Lock) = false;
};

}  // namespace app
