/*
 * Runs the accept loop of one listening binding. Each step accepts a client through the server's
 * IOHandler, wraps it in a new TNetTCPServerConnection and gives it a thread from the server's
 * thread manager. The thread is then launched, or the client is turned away when MaxConnections is
 * reached. A null channel from the accept halts the listener. Any exception is reported to the
 * server and, for a descriptor or buffer shortage, followed by a short pause.
 */
#include "net/TNetListenerThread.h"

#include "net/NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TNetPeerThread.h"
#include "net/TNetTCPServer.h"
#include "net/TNetThreadMgr.h"

namespace net {

namespace {

// A failure that lasts while the system lacks descriptors or memory.
bool IsShortage(const std::exception& error) {
  const auto* socketError = dynamic_cast<const ENetSocketError*>(&error);
  return socketError != nullptr && (socketError->ErrorNumber == kErrTooManyFiles ||
                                    socketError->ErrorNumber == kErrNoBufferSpace);
}

}  // namespace

TNetListenerThread::TNetListenerThread(TNetTCPServer& server, TNetSocketHandle& binding)
    : TNetThread(true), ListenBinding(binding), OwnerServer(server) {}

TNetListenerThread::~TNetListenerThread() {
  StopThread();
}

void TNetListenerThread::FinishRun() {
  ListenBinding.ReleaseSocket();
}

void TNetListenerThread::Discard(TNetPeerThread* thread) {
  if (thread == nullptr) {
    return;
  }
  OwnerServer.PeerThreads.Remove(thread);
  if (TNetThreadMgr* manager = OwnerServer.ThreadMgr()) {
    manager->ManagedThreads.Remove(thread);
  }
  delete thread;
}

void TNetListenerThread::RunStep() {
  // Repeats only after a refused client, so one step always ends with an accepted, failed or
  // halted accept.
  while (!AcceptOne()) {
  }
}

// Returns false only when a connection was refused for MaxConnections and
// the step should accept the next one.
bool TNetListenerThread::AcceptOne() {
  std::unique_ptr<TNetTCPServerConnection> connection;
  std::unique_ptr<TNetPeerThread> thread;
  try {
    connection = std::make_unique<TNetTCPServerConnection>(&OwnerServer);
    std::unique_ptr<TNetIOHandler> channel =
        OwnerServer.IOHandler()->AcceptClient(ListenBinding, *this);
    // A null channel means the accept was stopped or the socket closed; the unused connection is
    // dropped and the listener halts.
    if (!channel) {
      connection.reset();
      Halt();
      return true;
    }
    TNetThreadMgr& manager = *OwnerServer.ThreadMgr();
    thread = manager.AcquireThread();
    connection->SetIOHandler(std::move(channel));
    TNetTCPServerConnection& accepted = *connection;
    thread->SetPeerConnection(std::move(connection));
    if (OwnerServer.MaxConnections > 0 &&
        OwnerServer.PeerThreads.Count() >= OwnerServer.MaxConnections) {
      // A refused thread is taken out of the manager and never enters PeerThreads; the reply goes
      // out on the connection it now owns, and thread.reset frees both.
      manager.ManagedThreads.Remove(thread.get());
      accepted.WriteReply(OwnerServer.MaxConnectionReply);
      accepted.CloseConnection();
      thread.reset();
      return false;
    }
    thread->Reaper = OwnerServer.PeerReaper();
    OwnerServer.PeerThreads.Add(thread.get());
    thread->Launch();
    // From here the running thread owns itself and its connection, so the local pointer must not
    // free it.
    thread.release();  // it frees itself when its connection is done
  } catch (const std::exception& error) {
    // Discard receives the thread only if it was acquired and not yet launched, and removes it
    // from both lists before deleting it.
    Discard(thread.release());
    connection.reset();
    OwnerServer.NotifyListenException(*this, error);
    if (IsShortage(error)) {
      // Without the pause, the waiting connection would make the next accept fail at once and the
      // loop would spin.
      PauseUnlessTerminated(kShortagePause);
    }
  }
  return true;
}

}  // namespace net
