/*
 * Builds a peer thread through ThreadClass, always suspended, copying the manager's priority and
 * stack size before the thread starts.
 */
#include "net/TNetThreadMgr.h"

#include "net/NetErrors.h"

namespace net {

std::unique_ptr<TNetPeerThread> TNetThreadMgr::MakeThread() {
  if (!ThreadClass) {
    throw ENetThreadClassNotSpecified(kThreadClassNotSpecified);
  }
  std::unique_ptr<TNetPeerThread> thread = ThreadClass(true);
  thread->Priority = NewThreadPriority;
  thread->StackSize = ThreadStackSize;
  return thread;
}

}  // namespace net
