// The connection threads a server keeps for reuse, as tests count threads:
// a server whose manager parks finished threads keeps up to its pool's
// worth of them alive between connections.
//
// Threading: the test's thread, while the server is active.
#pragma once

#include "net/TNetTCPServer.h"
#include "net/TNetThreadMgrPool.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {

// The threads parked now (none for a manager without a pool).
inline int ParkedThreads(net::TNetTCPServer& server) {
  auto* pool = dynamic_cast<net::TNetThreadMgrPool*>(server.ThreadMgr());
  return pool ? static_cast<int>(pool->IdleCount()) : 0;
}

// Every connection thread has ended or is parked.
inline bool OnlyParkedThreadsLeft(net::TNetTCPServer& server) {
  return server.PeerThreads.IsEmpty() && server.PeerReaper()->Running() == ParkedThreads(server);
}

// Ends the parked threads and waits until no connection thread is left,
// each joined, so that none is still on its way out of the process.
inline bool EndParkedThreads(net::TNetTCPServer& server, int timeoutMs = 10000) {
  const bool ended = WaitUntil(
      [&] {
        if (server.ThreadMgr() != nullptr) {
          server.ThreadMgr()->EndIdleThreads();
        }
        return server.PeerThreads.IsEmpty() && server.PeerReaper()->Running() == 0;
      },
      timeoutMs);
  server.PeerReaper()->JoinFinished();
  return ended;
}

}  // namespace testsupport
