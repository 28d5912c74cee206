// Makes and takes back the peer threads of a server. MakeThread builds one
// thread of ThreadClass, suspended, with the manager's priority and stack
// size; AcquireThread and ReturnThread are the manager's policy
// (TNetThreadMgrDefault: a new thread per connection, no pool).
//
// Peer threads get a small stack (ThreadStackSize, 256 KiB by default):
// a connection thread needs little, and hundreds of idle connections then
// reserve little memory.
//
// Threading: the server's owner thread sets ThreadClass (at activation);
// listener threads acquire, peer threads return themselves, concurrently.
// ManagedThreads has its own lock.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "net/TNetPeerThread.h"
#include "net/TNetThreadSafeList.h"

namespace net {

// Makes a peer thread (the class of the peer threads a server runs).
using TNetPeerThreadClass = std::function<std::unique_ptr<TNetPeerThread>(bool createSuspended)>;

template <class Thread>
TNetPeerThreadClass PeerThreadClassOf() {
  return [](bool createSuspended) { return std::make_unique<Thread>(createSuspended); };
}

class TNetThreadMgr {
 public:
  static constexpr std::size_t kPeerStackSize = 256 * 1024;

  TNetThreadMgr() = default;
  TNetThreadMgr(const TNetThreadMgr&) = delete;
  TNetThreadMgr& operator=(const TNetThreadMgr&) = delete;
  virtual ~TNetThreadMgr() = default;

  // A suspended thread of ThreadClass; without one raises
  // ENetThreadClassNotSpecified "Thread Class Not Specified.".
  virtual std::unique_ptr<TNetPeerThread> MakeThread();
  // A thread for a new connection; the caller owns it until it launches it.
  virtual std::unique_ptr<TNetPeerThread> AcquireThread() = 0;
  // Takes the thread back. Called by the thread itself, which then frees
  // itself; from another thread, the manager ends and frees the thread.
  virtual void ReturnThread(TNetPeerThread* thread) = 0;
  // Ends the threads a manager keeps for reuse (none here). The server calls
  // it once its last connection is gone, before it waits for its threads.
  virtual void EndIdleThreads() {}

  TNetPeerThreadClass ThreadClass;
  TNetThreadPriority NewThreadPriority = tpNormal;
  std::size_t ThreadStackSize = kPeerStackSize;
  TNetThreadSafeList<TNetPeerThread> ManagedThreads;
};

}  // namespace net
