// The thread of one accepted connection. It owns the connection (and the
// intercept the server's Intercept gave it), sends the greeting and fires
// OnConnect, calls the server's ExecutePeer again and again until the
// connection is closed, fires OnDisconnect, then leaves the server and
// frees itself.
//
// A step classifies what ExecutePeer raises: socket errors, closed-socket
// and graceful-close errors are reported through OnException and the thread
// stops once the connection is closed (a connection abort or reset, 10053
// and 10054, also closes it); every other error is reported and ends the
// thread's run.
//
// Threading: everything runs on the thread itself, except that the server's
// deactivation may close the connection's socket (under the lock of the
// server's PeerThreads). The connection is given before the launch; it is
// taken out only under that lock, together with leaving PeerThreads, so the
// server never reaches a freed connection. After leaving, the thread touches
// nothing of the server: it frees its connection and itself, and the
// server's PeerReaper accounts for it until its system thread has ended.
#pragma once

#include <memory>

#include "net/TNetConnectionIntercept.h"
#include "net/TNetTCPServerConnection.h"
#include "net/TNetThread.h"

namespace net {

class TNetPeerThread : public TNetThread {
 public:
  explicit TNetPeerThread(bool createSuspended = true);
  ~TNetPeerThread() override;

  TNetTCPServerConnection* PeerConnection() const { return Connection.get(); }
  // Gives the thread its connection; before the launch only.
  void SetPeerConnection(std::unique_ptr<TNetTCPServerConnection> connection);

 protected:
  // Checks the connection's channel, attaches the intercept, greets.
  void PrepareRun() override;
  void RunStep() override;
  // Fires OnDisconnect.
  void FinishRun() override;
  // Returns the thread to the manager (it then frees itself), leaves the
  // server's PeerThreads and frees the connection.
  void ReleaseResources() override;

 private:
  TNetTCPServer& Server() const { return *Connection->Server; }
  void RunExecutePeer();

  // Declared first so that it outlives the connection.
  std::unique_ptr<TNetConnectionIntercept> ConnectionIntercept;
  std::unique_ptr<TNetTCPServerConnection> Connection;
};

}  // namespace net
