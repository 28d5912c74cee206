#include "net/TNetThreadMgrPool.h"

#include <algorithm>

namespace net {

TNetThreadMgrPool::TNetThreadMgrPool(std::size_t maxIdle, std::chrono::milliseconds idleTime)
    : MaxIdle(maxIdle), IdleTime(idleTime) {}

TNetThreadMgrPool::~TNetThreadMgrPool() {
  EndIdleThreads();
  base::MutexLock hold(Guard);
  while (InPark != 0) {
    Drained.Wait(Guard);
  }
}

std::unique_ptr<TNetPeerThread> TNetThreadMgrPool::AcquireThread() {
  TNetPeerThread* reused = nullptr;
  {
    base::MutexLock hold(Guard);
    if (!Idle.empty()) {
      Parked& parked = *Idle.back();
      Idle.pop_back();
      reused = static_cast<TNetPeerThread*>(&parked.Thread);
      // Owned by the caller from here: a thread it discards is ended and
      // joined by its destructor, not freed by itself.
      reused->SetSelfFreeing(false);
      parked.Now = Parked::State::Taken;
      parked.Wake.NotifyAll();
    }
  }
  std::unique_ptr<TNetPeerThread> thread(reused);
  if (!thread) {
    thread = MakeThread();
    thread->StopKind = skSuspend;
  }
  ManagedThreads.Add(thread.get());
  return thread;
}

void TNetThreadMgrPool::ReturnThread(TNetPeerThread* thread) {
  ManagedThreads.Remove(thread);
  if (!thread->IsCurrentThread()) {
    if (!thread->Suspended()) {
      thread->TerminateAndWaitFor();
    }
    delete thread;
    return;
  }
  thread->SetSelfFreeing(true);
  std::uint64_t generation = 0;
  {
    base::MutexLock hold(Guard);
    generation = Generation;
  }
  // The thread calls it when its run is over and it halts (a thread that
  // ends with an error never does, and frees itself).
  thread->OnStopped = [this, generation](TNetThread& stopped) { Park(stopped, generation); };
}

void TNetThreadMgrPool::Park(TNetThread& thread, std::uint64_t generation) {
  Parked::State outcome = Parked::State::Ended;
  {
    base::MutexLock hold(Guard);
    if (generation == Generation && Idle.size() < MaxIdle) {
      Parked parked(thread);
      Idle.push_back(&parked);
      ++InPark;
      outcome = WaitParked(parked);
      if (--InPark == 0) {
        Drained.NotifyAll();
      }
    }
  }
  // Past this point the manager may be gone: only the thread is touched.
  if (outcome == Parked::State::Ended) {
    thread.RequestTermination();
  }
}

TNetThreadMgrPool::Parked::State TNetThreadMgrPool::WaitParked(Parked& parked) {
  const auto deadline = std::chrono::steady_clock::now() + IdleTime;
  while (parked.Now == Parked::State::Waiting) {
    if (!parked.Wake.WaitUntil(Guard, deadline) && parked.Now == Parked::State::Waiting) {
      std::erase(Idle, &parked);
      parked.Now = Parked::State::Ended;
    }
  }
  return parked.Now;
}

void TNetThreadMgrPool::EndIdleThreads() {
  base::MutexLock hold(Guard);
  ++Generation;
  for (Parked* parked : Idle) {
    parked->Now = Parked::State::Ended;
    parked->Wake.NotifyAll();
  }
  Idle.clear();
}

std::size_t TNetThreadMgrPool::IdleCount() {
  base::MutexLock hold(Guard);
  return Idle.size();
}

}  // namespace net
