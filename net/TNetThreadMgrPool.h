// The thread manager that reuses connection threads: a peer thread whose
// connection is done parks instead of ending, and the next connection gets
// it, so a busy server does not pay for a new system thread per
// connection. Every connection still runs on a thread of its own: a parked
// thread serves nobody, and at most one connection at a time.
//
// At most MaxIdle threads are parked; one more ends as before. A thread
// parked for IdleTime without a connection ends by itself. EndIdleThreads
// (called by the server once its last connection is gone, at deactivation
// and destruction) ends every parked thread and every thread still on its
// way to parking, so the server's wait for its threads ends as it did.
//
// Parked threads are suspended peer threads (StopKind skSuspend: a halted
// thread parks instead of ending); each waits on its own condition, so a
// connection wakes one thread, never the whole pool. A thread handed out
// is owned by the caller until launched, as a new one would be.
//
// Serve one server at a time, and destroy the manager after that server
// (or after giving the server another manager): the parked threads account
// to that server's reaper.
//
// Threading: AcquireThread on listener threads, ReturnThread on the
// returning peer thread itself, EndIdleThreads and the destructor on the
// server's owner; all at once. Guard protects the parked list, the
// generation and the count of threads inside Park; ManagedThreads has its
// own lock. Lock order: Guard before a thread's own locks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Mutex.h"
#include "net/TNetThreadMgr.h"

namespace net {

class TNetThreadMgrPool : public TNetThreadMgr {
 public:
  static constexpr std::size_t kDefaultMaxIdle = 32;
  static constexpr std::chrono::milliseconds kDefaultIdleTime{60 * 1000};

  explicit TNetThreadMgrPool(std::size_t maxIdle = kDefaultMaxIdle,
                             std::chrono::milliseconds idleTime = kDefaultIdleTime);
  // Ends the parked threads and waits until none is inside the manager.
  ~TNetThreadMgrPool() override;

  // The most recently parked thread, else a new suspended one; listed in
  // ManagedThreads either way.
  std::unique_ptr<TNetPeerThread> AcquireThread() override;
  // On the thread itself: it leaves ManagedThreads, becomes self-freeing,
  // and parks once its run is over (or ends, when the pool is full or the
  // server has stopped meanwhile). From another thread: as the manager
  // without a pool, it is ended and freed.
  void ReturnThread(TNetPeerThread* thread) override;
  void EndIdleThreads() override;

  // The threads parked now.
  std::size_t IdleCount();

 private:
  // One parked thread, on that thread's own stack while it waits.
  struct Parked {
    enum class State { Waiting, Taken, Ended };
    explicit Parked(TNetThread& thread) : Thread(thread) {}
    TNetThread& Thread;
    State Now = State::Waiting;
    base::CondVar Wake;
  };

  // Runs on the thread when its run is over: waits to be taken, and asks
  // the thread to end when it is not (pool full, server stopped since its
  // return, or idle too long).
  void Park(TNetThread& thread, std::uint64_t generation);
  // Waits on the parked entry until taken, ended or idle too long.
  Parked::State WaitParked(Parked& parked) REQUIRES(Guard);

  const std::size_t MaxIdle;
  const std::chrono::milliseconds IdleTime;
  base::Mutex Guard;
  std::vector<Parked*> Idle GUARDED_BY(Guard);  // the latest parked last
  // Counts EndIdleThreads calls: a thread returned before the last one
  // ends instead of parking.
  std::uint64_t Generation GUARDED_BY(Guard) = 0;
  int InPark GUARDED_BY(Guard) = 0;
  base::CondVar Drained;  // InPark fell to 0
};

}  // namespace net
