// The thread that accepts connections on one binding of a server: each
// step waits for a connection, gives it a peer thread from the server's
// thread manager and launches it, or, when MaxConnections peers already
// run, sends MaxConnectionReply and closes it. A failure in a step goes to
// the server's OnListenException and the listener goes on; after a failed
// accept for want of descriptors or memory it first pauses one listening
// slice (cut short by a stop), since the connection still waiting would
// make the next accept fail at once. When the
// accept gives nothing (stopped, or the socket closed) the listener halts;
// at its end it closes the listening socket.
//
// Threading: the server's owner thread creates, launches, terminates and
// frees it (StopListening); the steps run on the thread itself and read the
// server's settings, which do not change while the server is active.
#pragma once

#include "net/TNetSocketHandle.h"
#include "net/TNetThread.h"

namespace net {

class TNetTCPServer;
class TNetPeerThread;

class TNetListenerThread : public TNetThread {
 public:
  static constexpr std::chrono::milliseconds kShortagePause{100};

  // Created suspended.
  TNetListenerThread(TNetTCPServer& server, TNetSocketHandle& binding);
  ~TNetListenerThread() override;

  TNetSocketHandle& ListenBinding;  // not owned
  TNetTCPServer& OwnerServer;

 protected:
  // Closes the listening socket.
  void FinishRun() override;
  void RunStep() override;

 private:
  // Accepts one connection; false when the listener should end.
  bool AcceptOne();
  // Takes a thread that never ran out of the server's lists and frees it.
  void Discard(TNetPeerThread* thread);
};

}  // namespace net
