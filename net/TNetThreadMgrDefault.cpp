/*
 * Gives each connection a new thread; a returned thread either frees itself on its own thread, or
 * is ended, joined and deleted from another.
 */
#include "net/TNetThreadMgrDefault.h"

namespace net {

std::unique_ptr<TNetPeerThread> TNetThreadMgrDefault::AcquireThread() {
  std::unique_ptr<TNetPeerThread> thread = MakeThread();
  ManagedThreads.Add(thread.get());
  return thread;
}

void TNetThreadMgrDefault::ReturnThread(TNetPeerThread* thread) {
  ManagedThreads.Remove(thread);
  if (thread->IsCurrentThread()) {
    thread->SetSelfFreeing(true);
    thread->RequestTermination();
    return;
  }
  if (!thread->Suspended()) {
    thread->TerminateAndWaitFor();
  }
  delete thread;
}

}  // namespace net
