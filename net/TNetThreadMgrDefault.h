// The thread manager without a pool: every connection gets a new thread,
// and a returned thread ends and is freed.
//
// Threading: as TNetThreadMgr.
#pragma once

#include "net/TNetThreadMgr.h"

namespace net {

class TNetThreadMgrDefault : public TNetThreadMgr {
 public:
  // MakeThread, listed in ManagedThreads.
  std::unique_ptr<TNetPeerThread> AcquireThread() override;
  // On the thread itself: it becomes self-freeing and is asked to end.
  // From another thread: unless suspended it is ended and waited for, then
  // freed. Either way it leaves ManagedThreads.
  void ReturnThread(TNetPeerThread* thread) override;
};

}  // namespace net
