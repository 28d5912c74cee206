// Settings, activation and deactivation of TNetTCPServer.
#include "net/TNetTCPServer.h"

#include <chrono>
#include <thread>

#include "net/NetErrors.h"
#include "net/TNetServerIOHandlerSocket.h"
#include "net/TNetThreadMgrDefault.h"

namespace net {

namespace {

constexpr int kSocketLevel = 0xFFFF;
constexpr int kReuseAddressOption = 0x0004;

}  // namespace

TNetTCPServer::TNetTCPServer() = default;

TNetTCPServer::~TNetTCPServer() {
  IsLoading = false;
  try {
    TNetTCPServer::SetActive(false);
  } catch (const std::exception&) {
    // Peers that did not end in time are waited for below.
  }
  StopListening();
  // A peer thread still running uses this server: wait for every one.
  while (!PeerThreads.IsEmpty()) {
    CloseAllPeerSockets();
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopRound));
  }
  if (ThreadManager != nullptr) {
    ThreadManager->EndIdleThreads();
  }
  Reaper->WaitIdle();
}

void TNetTCPServer::Loaded() {
  IsLoading = false;
  if (RecordedActive) {
    SetActive(true);
  }
}

void TNetTCPServer::SetActive(bool value) {
  if (IsLoading) {
    RecordedActive = value;
    return;
  }
  if (value == IsActive) {
    return;
  }
  if (value) {
    Activate();
  } else {
    Deactivate();
  }
  IsActive = value;
}

void TNetTCPServer::SetBindings(const TNetSocketHandles& bindings) {
  BindingList.Assign(bindings);
}

void TNetTCPServer::SetThreadMgr(TNetThreadMgr* manager) {
  if (manager == ThreadManager) {
    return;
  }
  OwnedThreadManager.reset();
  ThreadManager = manager;
}

void TNetTCPServer::AdoptThreadMgr(std::unique_ptr<TNetThreadMgr> manager) {
  SetThreadMgr(manager.get());
  AdoptedThreadManager = std::move(manager);
}

void TNetTCPServer::SetIOHandler(TNetServerIOHandler* handler) {
  if (handler == ServerIOHandler) {
    return;
  }
  OwnedServerIOHandler.reset();
  ServerIOHandler = handler;
}

TNetThreadMgr& TNetTCPServer::EnsureThreadMgr() {
  if (ThreadManager == nullptr) {
    OwnedThreadManager = std::make_unique<TNetThreadMgrDefault>();
    ThreadManager = OwnedThreadManager.get();
  }
  return *ThreadManager;
}

void TNetTCPServer::PrepareBindings() {
  if (BindingList.Count() == 0) {
    TNetSocketHandle& binding = BindingList.Add();
    binding.IP.clear();
    binding.Port = DefaultPort();
  }
}

void TNetTCPServer::Listen(TNetSocketHandle& binding) {
  binding.OpenSocket(kSocketTypeStream, 0);
  // Linux refuses to bind a port that recent connections still hold in
  // TIME_WAIT unless address reuse is on; it never lets two listeners share
  // a port, so "OS dependent" turns it on too.
  if (ReuseSocket != rsFalse) {
    const int on = 1;
    binding.SetOption(kSocketLevel, kReuseAddressOption, &on, sizeof on);
  }
  binding.BindLocal();
  binding.StartListening(ListenQueue);
  auto listener = std::make_unique<TNetListenerThread>(*this, binding);
  ListenerList->Add(listener.get());
  TNetListenerThread* launched = listener.release();  // owned by ListenerList
  launched->Launch();
}

void TNetTCPServer::Activate() {
  if (!Prepared) {
    Prepared = true;
    PrepareCommandHandlers();
  }
  PrepareBindings();
  EnsureThreadMgr().ThreadClass = PeerThreadClass;
  if (ServerIOHandler == nullptr) {
    OwnedServerIOHandler = std::make_unique<TNetServerIOHandlerSocket>();
    ServerIOHandler = OwnedServerIOHandler.get();
  }
  ListenerList = std::make_unique<TNetThreadSafeList<TNetListenerThread>>();
  try {
    ServerIOHandler->PrepareListening();
    for (int i = 0; i < BindingList.Count(); ++i) {
      Listen(BindingList.Item(i));
    }
  } catch (...) {
    // Nothing may keep listening on a server that stays inactive.
    StopListening();
    for (int i = 0; i < BindingList.Count(); ++i) {
      BindingList.Item(i).ReleaseSocket();
    }
    throw;
  }
}

void TNetTCPServer::Deactivate() {
  StopListening();
  try {
    StopAllPeers();
  } catch (...) {
    ReleaseIdleThreadMgr();
    throw;
  }
  ReleaseIdleThreadMgr();
}

void TNetTCPServer::StopListening() {
  if (!ListenerList) {
    return;
  }
  ListenerList->ForEach([](TNetListenerThread& listener) {
    listener.RequestTermination();
    listener.ListenBinding.ReleaseSocket();
    listener.WaitFor();
    delete &listener;
  });
  ListenerList.reset();
}

void TNetTCPServer::CloseAllPeerSockets() {
  PeerThreads.ForEach([](TNetPeerThread& peer) {
    if (TNetTCPServerConnection* connection = peer.PeerConnection()) {
      connection->CloseSocketOnly();
    }
  });
}

void TNetTCPServer::StopAllPeers() {
  CloseAllPeerSockets();
  for (int round = 0; round < TerminateWaitTime / kStopRound; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopRound));
    if (PeerThreads.IsEmpty()) {
      break;
    }
  }
  if (!PeerThreads.IsEmpty()) {
    throw ENetTerminateThreadTimeout(kTerminateThreadTimeout);
  }
}

// With no peer left, the owned manager goes; the peers that left finish
// their last steps (they no longer touch the server) and are joined.
void TNetTCPServer::ReleaseIdleThreadMgr() {
  if (!PeerThreads.IsEmpty()) {
    return;
  }
  if (ThreadManager != nullptr) {
    ThreadManager->EndIdleThreads();
  }
  Reaper->WaitIdle();
  if (OwnedThreadManager) {
    OwnedThreadManager.reset();
    ThreadManager = nullptr;
  }
}

}  // namespace net
