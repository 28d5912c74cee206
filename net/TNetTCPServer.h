// The multi-threaded TCP server: it listens on its Bindings (one binding on
// all addresses at DefaultPort when none is given), runs one listener
// thread per binding and one peer thread per accepted connection, made by
// its thread manager, and calls ExecutePeer on the peer thread again and
// again while the connection is open. The base ExecutePeer runs the line
// command handlers, or else OnExecute; a protocol server overrides it (and,
// for its own activation steps, SetActive).
//
// Activation opens, binds and listens on every binding and launches the
// listeners; a failure closes what it opened and leaves the server
// inactive. Deactivation stops the listeners, closes every open connection
// and waits in 250 ms rounds, up to TerminateWaitTime, for the peer threads
// to end: "Terminate Thread Timeout" when some are left (the server then
// stays active and keeps its thread manager). While the owner's settings
// are being applied (BeginLoading ... Loaded) SetActive only records the
// value; Loaded activates a recorded true.
//
// Threading: the owner thread configures, activates, deactivates and
// destroys the server; settings are not changed while it is active.
// Listener threads and peer threads read the settings and fire the events
// on their own threads. PeerThreads, the listener list and the thread
// manager's ManagedThreads each have their own lock. A derived server must
// deactivate in its own destructor when its ExecutePeer uses its own
// members. Destruction waits for every peer thread, however long that
// takes, because a peer still running would use the server. A thread
// manager, I/O handler or intercept the server refers to without owning it
// must stay alive while the server is active (or be unset first).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "net/TNetCommandHandler.h"
#include "net/TNetComponent.h"
#include "net/TNetListenerThread.h"
#include "net/TNetPeerThread.h"
#include "net/TNetRFCReply.h"
#include "net/TNetServerIOHandler.h"
#include "net/TNetServerIntercept.h"
#include "net/TNetSocketHandles.h"
#include "net/TNetThreadMgr.h"
#include "net/TNetThreadReaper.h"
#include "net/TNetThreadSafeList.h"

namespace net {

enum TNetReuseSocket { rsOSDependent, rsTrue, rsFalse };

class TNetTCPServer;

using TNetServerThreadEvent = std::function<void(TNetPeerThread& AThread)>;
using TNetServerThreadExceptionEvent =
    std::function<void(TNetPeerThread& AThread, const std::exception& AException)>;
using TNetListenExceptionEvent =
    std::function<void(TNetListenerThread& AThread, const std::exception& AException)>;
using TNetBeforeCommandHandlerEvent =
    std::function<void(TNetTCPServer& ASender, const std::string& AData, TNetPeerThread& AThread)>;
using TNetAfterCommandHandlerEvent =
    std::function<void(TNetTCPServer& ASender, TNetPeerThread& AThread)>;
using TNetNoCommandHandlerEvent = TNetBeforeCommandHandlerEvent;

class TNetTCPServer : public TNetComponent {
 public:
  static constexpr int kDefaultListenQueue = 15;
  static constexpr int kDefaultTerminateWaitTime = 5000;
  static constexpr int kStopRound = 250;

  TNetTCPServer();
  ~TNetTCPServer() override;

  bool Active() const { return IsActive; }
  virtual void SetActive(bool value);
  // Settings are being applied: SetActive records only.
  void BeginLoading() { IsLoading = true; }
  // Settings applied: a recorded true activates now.
  void Loaded();
  bool Loading() const { return IsLoading; }

  TNetSocketHandles& Bindings() { return BindingList; }
  // Copies the bindings' addresses and ports.
  virtual void SetBindings(const TNetSocketHandles& bindings);
  int DefaultPort() const { return BindingList.DefaultPort; }
  virtual void SetDefaultPort(int port) { BindingList.DefaultPort = port; }
  // The thread manager; none until set or first needed (activation).
  TNetThreadMgr* ThreadMgr() const { return ThreadManager; }
  // Frees an owned previous manager; the given one is not owned.
  virtual void SetThreadMgr(TNetThreadMgr* manager);
  // Sets a manager the server keeps until it is destroyed (an owned default
  // one is freed at deactivation; this one is not). OwnsThreadMgr stays
  // false.
  void AdoptThreadMgr(std::unique_ptr<TNetThreadMgr> manager);
  bool OwnsThreadMgr() const { return OwnedThreadManager != nullptr; }
  TNetServerIOHandler* IOHandler() const { return ServerIOHandler; }
  virtual void SetIOHandler(TNetServerIOHandler* handler);
  bool OwnsIOHandler() const { return OwnedServerIOHandler != nullptr; }
  TNetServerIntercept* Intercept() const { return ServerIntercept; }
  virtual void SetIntercept(TNetServerIntercept* intercept) { ServerIntercept = intercept; }
  bool HandlersPrepared() const { return Prepared; }
  // Accounts for the peer threads until their system threads have ended.
  const std::shared_ptr<TNetThreadReaper>& PeerReaper() const { return Reaper; }

  // Sends the Greeting (its text filled in from ReplyTexts), fires OnConnect.
  virtual void NotifyConnect(TNetPeerThread& thread);
  // Fires OnDisconnect.
  virtual void NotifyDisconnect(TNetPeerThread& thread);
  // One unit of work on the thread's connection; false when there is no
  // handler for it.
  virtual bool ExecutePeer(TNetPeerThread& thread);
  virtual void PrepareCommandHandlers() {}
  // A line no command handler took: OnNoCommandHandler, else the
  // ReplyUnknownCommand reply, else ENetTCPServerError.
  void DispatchUnknownCommand(const std::string& line, TNetPeerThread& thread);
  void NotifyPeerException(TNetPeerThread& thread, const std::exception& error);
  void NotifyListenException(TNetListenerThread& thread, const std::exception& error);

  TNetCommandHandlers CommandHandlers;
  bool CommandHandlersEnabled = true;
  TNetRFCReply Greeting;
  int ListenQueue = kDefaultListenQueue;
  TNetRFCReply MaxConnectionReply;
  int MaxConnections = 0;
  TNetRFCReplies ReplyTexts;
  TNetReuseSocket ReuseSocket = rsOSDependent;
  int TerminateWaitTime = kDefaultTerminateWaitTime;
  TNetPeerThreadClass PeerThreadClass = PeerThreadClassOf<TNetPeerThread>();
  TNetThreadSafeList<TNetPeerThread> PeerThreads;
  int ReplyExceptionCode = 0;
  TNetRFCReply ReplyUnknownCommand;

  TNetAfterCommandHandlerEvent OnAfterCommandHandler;
  TNetBeforeCommandHandlerEvent OnBeforeCommandHandler;
  TNetServerThreadEvent OnConnect;
  TNetServerThreadEvent OnDisconnect;
  TNetServerThreadExceptionEvent OnException;
  TNetServerThreadEvent OnExecute;
  TNetListenExceptionEvent OnListenException;
  TNetNoCommandHandlerEvent OnNoCommandHandler;

 protected:
  virtual void Activate();
  virtual void Deactivate();
  // Ends and frees every listener (their sockets are closed).
  void StopListening();
  // Closes every connection and waits for the peer threads.
  void StopAllPeers();

 private:
  TNetThreadMgr& EnsureThreadMgr();
  void PrepareBindings();
  void Listen(TNetSocketHandle& binding);
  void ReleaseIdleThreadMgr();
  void CloseAllPeerSockets();
  bool RunCommandHandlers(const std::string& line, TNetPeerThread& thread);
  void ExecuteCommandLine(TNetPeerThread& thread);

  bool IsActive = false;
  bool IsLoading = false;
  bool RecordedActive = false;
  bool Prepared = false;
  TNetSocketHandles BindingList;
  TNetThreadMgr* ThreadManager = nullptr;
  std::unique_ptr<TNetThreadMgr> OwnedThreadManager;
  // Outlives every peer thread: the destructor waits for them first.
  std::unique_ptr<TNetThreadMgr> AdoptedThreadManager;
  TNetServerIOHandler* ServerIOHandler = nullptr;
  std::unique_ptr<TNetServerIOHandler> OwnedServerIOHandler;
  TNetServerIntercept* ServerIntercept = nullptr;
  // The listeners; exists (and owns them) only while active.
  std::unique_ptr<TNetThreadSafeList<TNetListenerThread>> ListenerList;
  std::shared_ptr<TNetThreadReaper> Reaper = std::make_shared<TNetThreadReaper>();
};

}  // namespace net
