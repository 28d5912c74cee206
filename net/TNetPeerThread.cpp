/*
 * Runs one accepted connection on its own thread. PrepareRun checks the channel, attaches the
 * server's per-connection intercept and fires the connect notification. RunStep repeats
 * ExecutePeer and sorts its exceptions. FinishRun fires the disconnect notification.
 * ReleaseResources returns the thread to the manager and takes the connection out of the server
 * under the PeerThreads lock.
 */
#include "net/TNetPeerThread.h"

#include "net/NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TNetTCPServer.h"
#include "net/TNetThreadMgr.h"

namespace net {

TNetPeerThread::TNetPeerThread(bool createSuspended) : TNetThread(createSuspended) {}

TNetPeerThread::~TNetPeerThread() {
  StopThread();
}

void TNetPeerThread::SetPeerConnection(std::unique_ptr<TNetTCPServerConnection> connection) {
  Connection = std::move(connection);
}

void TNetPeerThread::PrepareRun() {
  TNetTCPServerConnection& connection = *Connection;
  try {
    if (connection.IOHandler() == nullptr) {
      throw ENetTCPServerError("");
    }
    connection.IOHandler()->AfterAccepted();
  } catch (...) {
    // A failure before the run marks the thread self-freeing, so it is not left behind, and the
    // error still ends the run.
    SetSelfFreeing(true);
    throw;
  }
  if (TNetServerIntercept* intercept = Server().Intercept()) {
    ConnectionIntercept = intercept->Accept(connection);
    if (ConnectionIntercept) {
      ConnectionIntercept->Connect(connection);
      // Deactivation reads it while closing sockets under this lock.
      Server().PeerThreads.Locked([&](std::vector<TNetPeerThread*>&) {
        connection.Intercept = ConnectionIntercept.get();
        return 0;
      });
    }
  }
  Server().NotifyConnect(*this);
  // The connect handler may already have closed the connection; the thread then halts without
  // running any step.
  if (!connection.IsConnected()) {
    Halt();
  }
}

void TNetPeerThread::RunExecutePeer() {
  if (!Server().ExecutePeer(*this)) {
    // ExecutePeer returns false when no execute handler is set; the error reaches the generic
    // catch below and ends the run.
    throw ENetNoExecuteSpecified(kNoExecuteSpecified);
  }
}

void TNetPeerThread::RunStep() {
  try {
    RunExecutePeer();
  } catch (const ENetSocketError& error) {
    Server().NotifyPeerException(*this, error);
    if (error.ErrorNumber == kErrConnectionAborted || error.ErrorNumber == kErrConnectionReset) {
      // Only an abort or reset closes the connection; after other socket errors the next step runs
      // while it is still connected.
      Connection->CloseConnection();
    }
  } catch (const ENetClosedSocket& error) {
    Server().NotifyPeerException(*this, error);
  } catch (const ENetConnClosedGracefully& error) {
    Server().NotifyPeerException(*this, error);
  } catch (const std::exception& error) {
    Server().NotifyPeerException(*this, error);
    // Rethrown after reporting so that unexpected errors end the thread's run.
    throw;
  }
  if (!Connection->IsConnected()) {
    Halt();
  }
}

void TNetPeerThread::FinishRun() {
  Server().NotifyDisconnect(*this);
}

void TNetPeerThread::ReleaseResources() {
  TNetThread::ReleaseResources();
  // A thread that never received a connection has nothing to return or leave.
  if (!Connection) {
    return;
  }
  TNetTCPServer& server = Server();
  // Returned while still in PeerThreads: the server frees its own thread
  // manager only once that list is empty.
  if (TNetThreadMgr* manager = server.ThreadMgr()) {
    manager->ReturnThread(this);
  }
  std::unique_ptr<TNetTCPServerConnection> connection;
  server.PeerThreads.Locked([&](std::vector<TNetPeerThread*>& peers) {
    std::erase(peers, this);
    // Leaving the list and taking the connection happen together under the lock, so deactivation
    // sees either both or neither.
    connection = std::move(Connection);
    return 0;
  });
  // Freed outside the lock, so closing the connection never holds up the server's list.
  connection.reset();
  // Freed after the connection, which still points to it.
  ConnectionIntercept.reset();
}

}  // namespace net
