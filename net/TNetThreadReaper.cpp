/*
 * Counts live threads under Guard and keeps the handles of finished self-freeing threads for
 * joining later. Started joins earlier finishers and counts up; Finished and Ended count down and
 * wake waiters. WaitIdle waits for a zero count, then joins what remains. Handles are taken out
 * under the lock and joined outside it.
 */
#include "net/TNetThreadReaper.h"

#include <utility>

namespace net {

const std::shared_ptr<TNetThreadReaper>& TNetThreadReaper::Process() {
  static const auto* reaper = new std::shared_ptr<TNetThreadReaper>(new TNetThreadReaper);
  return *reaper;
}

std::vector<TNetNativeThread> TNetThreadReaper::TakeFinished() {
  base::MutexLock lock(Guard);
  return std::exchange(Finishers, {});
}

void TNetThreadReaper::Started() {
  JoinFinished();
  base::MutexLock lock(Guard);
  ++Live;
}

void TNetThreadReaper::Finished(TNetNativeThread handle) {
  base::MutexLock lock(Guard);
  Finishers.push_back(std::move(handle));
  --Live;
  AllEnded.NotifyAll();
}

void TNetThreadReaper::Ended() {
  base::MutexLock lock(Guard);
  --Live;
  AllEnded.NotifyAll();
}

void TNetThreadReaper::JoinFinished() {
  for (TNetNativeThread& handle : TakeFinished()) {
    handle.Join();
  }
}

void TNetThreadReaper::WaitIdle() {
  {
    base::MutexLock lock(Guard);
    while (Live != 0) {
      AllEnded.Wait(Guard);
    }
  }
  JoinFinished();
}

int TNetThreadReaper::Running() {
  base::MutexLock lock(Guard);
  return Live;
}

}  // namespace net
