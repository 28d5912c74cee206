// Accounts for threads that free themselves: it counts the threads started
// under it that have not ended yet and joins the finished ones, so that
// whoever owns the reaper (a server, or the process for threads without a
// server) can wait until none of them runs any more and none is left
// unjoined. A self-freeing thread hands its handle here as its very last
// act, after its object is gone.
//
// Threading: every call may come from any thread; Guard protects the count
// and the finished handles. Joining happens outside the lock.
#pragma once

#include <memory>
#include <vector>

#include "base/Mutex.h"
#include "net/TNetNativeThread.h"

namespace net {

class TNetThreadReaper {
 public:
  // The reaper of threads that no server accounts for. Never destroyed, so
  // that a thread ending during process exit still finds it.
  static const std::shared_ptr<TNetThreadReaper>& Process();

  // A thread is about to start; joins the threads that finished so far.
  void Started();
  // A thread that freed itself has ended its work; its handle is joined
  // later.
  void Finished(TNetNativeThread handle);
  // A thread whose owner joins it has ended its work.
  void Ended();
  // Joins the handles of the threads that have finished.
  void JoinFinished();
  // Waits until every started thread has ended, then joins them all.
  void WaitIdle();
  // The started threads that have not ended yet.
  int Running();

 private:
  std::vector<TNetNativeThread> TakeFinished();

  base::Mutex Guard;
  base::CondVar AllEnded;
  int Live GUARDED_BY(Guard) = 0;
  std::vector<TNetNativeThread> Finishers GUARDED_BY(Guard);
};

}  // namespace net
