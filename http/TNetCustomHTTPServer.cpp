// Construction, settings, activation and deactivation of the HTTP server,
// its session lookup and its overridable operations.
#include "http/TNetCustomHTTPServer.h"

#include <chrono>
#include <thread>

#include "base/FileHandle.h"
#include "http/HttpErrors.h"

namespace http {

TNetCustomHTTPServer::TNetCustomHTTPServer()
    : MimeTable(std::make_unique<TNetMimeTable>(true)),
      Sessions(std::make_unique<TNetHTTPDefaultSessionList>()) {
  SetDefaultPort(kDefaultHTTPPort);
}

TNetCustomHTTPServer::~TNetCustomHTTPServer() {
  Shutdown();
}

void TNetCustomHTTPServer::Shutdown() {
  // Set before deactivating so Deactivate leaves the cleaner and the sessions alone; the cleaner
  // is stopped at the end of this function instead, once no connection thread is left.
  Destroying = true;
  try {
    SetActive(false);
  } catch (const std::exception&) {
    // Connection threads that did not end in time are waited for below.
  }
  // Reached even when deactivation threw, so no connection thread still runs when the destructor
  // goes on.
  WaitForAllPeers();
  StopSessionCleaner();
}

// The connection cycle uses this object's members: no connection thread
// may outlive it, however long a handler takes.
void TNetCustomHTTPServer::WaitForAllPeers() {
  StopListening();
  // No time limit: each round closes the socket of every remaining peer so a blocked read or write
  // fails, then sleeps kStopRound milliseconds, until the thread list is empty.
  while (!PeerThreads.IsEmpty()) {
    PeerThreads.ForEach([](net::TNetPeerThread& peer) {
      if (net::TNetTCPServerConnection* connection = peer.PeerConnection()) {
        connection->CloseSocketOnly();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(kStopRound));
  }
}

void TNetCustomHTTPServer::SetSessionState(bool value) {
  // While loading, the value may be set on an active server.
  if (Active() && !Loading()) {
    throw ENetHTTPCannotSwitchSessionStateWhenActive();
  }
  FSessionState = value;
}

void TNetCustomHTTPServer::Activate() {
  if (!Destroying) {
    StartSessions();
  }
  try {
    TNetTCPServer::Activate();
  } catch (...) {
    // Undoes StartSessions when the TCP activation fails, so no cleaner runs for a server that did
    // not start.
    StopSessionCleaner();
    throw;
  }
}

void TNetCustomHTTPServer::Deactivate() {
  TNetTCPServer::Deactivate();
  // During Shutdown the cleaner is stopped later by Shutdown itself, and the sessions are not
  // cleared here.
  if (!Destroying) {
    StopSessionCleaner();
    Sessions->ClearSessions();
  }
}

void TNetCustomHTTPServer::StartSessions() {
  // A zero timeout overrides the setting: SessionState true with SessionTimeOut 0 leaves
  // FSessionState false, and it stays false after deactivation.
  if (SessionTimeOut != 0) {
    Sessions->SessionTimeout = SessionTimeOut;
  } else {
    FSessionState = false;
  }
  // The events are copied at activation; assigning them later reaches the list only at the next
  // activation.
  Sessions->OnSessionStart = OnSessionStart;
  Sessions->OnSessionEnd = OnSessionEnd;
  if (FSessionState) {
    Cleaner = std::make_unique<TNetHTTPSessionCleanerThread>(*Sessions);
  }
}

void TNetCustomHTTPServer::StopSessionCleaner() {
  if (Cleaner) {
    Cleaner->Priority = net::tpNormal;
    Cleaner->TerminateAndWaitFor();
    Cleaner.reset();
  }
}

TNetHTTPSession* TNetCustomHTTPServer::FindRequestSession(net::TNetPeerThread& thread,
                                                          TNetHTTPRequestInfo& request,
                                                          TNetHTTPResponseInfo& response,
                                                          bool& VContinueProcessing) {
  VContinueProcessing = true;
  TNetHTTPSession* session = nullptr;
  if (FSessionState) {
    const TNetServerCookies& cookies = request.RequestCookies;
    // Tries each session cookie in order until one, matched with the remote address, gives a
    // session; each id that gives none is reported, so a stale first cookie is reported and a
    // valid second one is used.
    for (int i = cookies.FindCookie(0, kSessionCookieName); i >= 0 && session == nullptr;
         i = cookies.FindCookie(i + 1, kSessionCookieName)) {
      const std::string id = cookies.CookieAt(i).CookieValue;
      session = Sessions->FindSession(id, request.RemoteAddress);
      if (session == nullptr) {
        ReportInvalidSession(thread, request, response, VContinueProcessing, id);
      }
    }
    // A new session starts only when no cookie matched and no invalid-session report cleared
    // VContinueProcessing.
    if (session == nullptr && AutoStartSession && VContinueProcessing) {
      session = StartRequestSession(thread, response, request);
    }
  }
  // Stored even when null, so both records hold exactly the lookup's result.
  request.CurrentSession = session;
  response.CurrentSession = session;
  return session;
}

TNetHTTPSession* TNetCustomHTTPServer::StartRequestSession(net::TNetPeerThread& thread,
                                                           TNetHTTPResponseInfo& response,
                                                           TNetHTTPRequestInfo& request) {
  if (!FSessionState) {
    return nullptr;
  }
  std::unique_ptr<TNetHTTPSession> made;
  MakeSession(thread, made);
  // A session from MakeSession joins the list; otherwise the list makes a new one from the remote
  // address.
  TNetHTTPSession* session = made ? Sessions->AddSession(std::move(made))
                                  : Sessions->NewUniqueSession(request.RemoteAddress);
  TNetServerCookie& cookie = response.ResponseCookies.NewServerCookie();
  cookie.CookieName = kSessionCookieName;
  cookie.CookieValue = session->SessionID;
  cookie.CookiePath = "/";
  // Path "/" sends the cookie back for every path; -1 leaves max-age unset.
  cookie.CookieMaxAge = -1;
  request.CurrentSession = session;
  response.CurrentSession = session;
  return session;
}

void TNetCustomHTTPServer::MakeSession(net::TNetPeerThread& thread,
                                       std::unique_ptr<TNetHTTPSession>& VHTTPSession) {
  // Cleared first so an unassigned event leaves it null and StartRequestSession falls back to the
  // list.
  VHTTPSession.reset();
  if (OnCreateSession) {
    OnCreateSession(thread, VHTTPSession);
  }
}

void TNetCustomHTTPServer::ReportInvalidSession(net::TNetPeerThread& thread,
                                                TNetHTTPRequestInfo& request,
                                                TNetHTTPResponseInfo& response,
                                                bool& VContinueProcessing,
                                                const std::string& AInvalidSessionID) {
  // Without an event an invalid id is only skipped and processing continues.
  if (OnInvalidSession) {
    OnInvalidSession(thread, request, response, VContinueProcessing, AInvalidSessionID);
  }
}

void TNetCustomHTTPServer::DispatchOther(net::TNetPeerThread& thread, const std::string& ACommand,
                                         const std::string& AData, const std::string& AVersion) {
  if (OnCommandOther) {
    OnCommandOther(thread, ACommand, AData, AVersion);
  }
}

void TNetCustomHTTPServer::DispatchGet(net::TNetPeerThread& thread, TNetHTTPRequestInfo& request,
                                       TNetHTTPResponseInfo& response) {
  if (OnCommandGet) {
    OnCommandGet(thread, request, response);
  }
}

void TNetCustomHTTPServer::MakePostStream(net::TNetPeerThread& thread,
                                          std::unique_ptr<base::TStream>& VPostStream) {
  if (OnCreatePostStream) {
    OnCreatePostStream(thread, VPostStream);
  }
}

std::int64_t TNetCustomHTTPServer::ServeFile(net::TNetPeerThread& thread,
                                             TNetHTTPResponseInfo& response,
                                             const std::string& fileName) {
  if (response.ContentType.empty()) {
    response.ContentType = MimeTable->TypeForFile(fileName);
  }
  // The temporary stream serves only for the size and is freed at the end of this statement; the
  // header carrying this length must go out before the file bytes.
  const std::int64_t size = base::TFileStream(fileName, base::FileShare::DenyNone).Size();
  response.SetContentLength(size);
  response.SendHeader();
  return thread.PeerConnection()->SendFile(fileName, false);
}

}  // namespace http
