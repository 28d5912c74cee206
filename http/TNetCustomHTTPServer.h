// The HTTP server: a TCP server whose connection threads read HTTP
// requests, decode them into TNetHTTPRequestInfo records, hand GET, POST
// and HEAD requests with a fresh TNetHTTPResponseInfo to OnCommandGet
// (other methods to OnCommandOther), write the responses and keep the
// connection for further requests only when the response asks for it.
// Sessions (off unless SessionState is on and SessionTimeOut is set) keep
// a record per client between requests, found through the
// "NETHTTPSESSIONID" cookie.
//
// The server owns its MIME table and its session list from construction to
// destruction, and the session cleaner thread while sessions run.
//
// Limits: RequestLimits bounds the header lines and the body of one
// request; a request beyond them is not answered and its connection is
// closed. Each line (the request line too) is bounded by the connection's
// MaxLineLength (16384 by default).
//
// Threading: the owner thread configures, activates, deactivates and
// destroys the server; settings are not changed while it is active
// (SessionState refuses to). The connection cycle, the overridable
// operations and the events run on the connection threads, several at once;
// they read the settings without a lock. The session list serializes its
// own operations. Every derived class calls Shutdown() at the start of its
// destructor (TNetHTTPServer does).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/TStream.h"
#include "http/RequestReading.h"
#include "http/RequestSummary.h"
#include "http/TNetHTTPDefaultSessionList.h"
#include "http/TNetHTTPRequestInfo.h"
#include "http/TNetHTTPResponseInfo.h"
#include "http/TNetHTTPSession.h"
#include "http/TNetHTTPSessionCleanerThread.h"
#include "http/TNetMimeTable.h"
#include "net/TNetPeerThread.h"
#include "net/TNetTCPServer.h"
#include "net/TNetTCPServerConnection.h"

namespace http {

inline constexpr const char* kSessionCookieName = "NETHTTPSESSIONID";

using TNetHTTPGetEvent =
    std::function<void(net::TNetPeerThread& AThread, TNetHTTPRequestInfo& ARequestInfo,
                       TNetHTTPResponseInfo& AResponseInfo)>;
using TNetHTTPOtherEvent =
    std::function<void(net::TNetPeerThread& Thread, const std::string& asCommand,
                       const std::string& asData, const std::string& asVersion)>;
using TNetHTTPInvalidSessionEvent =
    std::function<void(net::TNetPeerThread& Thread, TNetHTTPRequestInfo& ARequestInfo,
                       TNetHTTPResponseInfo& AResponseInfo, bool& VContinueProcessing,
                       const std::string& AInvalidSessionID)>;
using TOnCreatePostStream =
    std::function<void(net::TNetPeerThread& ASender, std::unique_ptr<base::TStream>& VPostStream)>;
using TOnCreateSession = std::function<void(net::TNetPeerThread& ASender,
                                            std::unique_ptr<TNetHTTPSession>& VHTTPSession)>;
// Hears of each GET, POST or HEAD request once its answer was written or
// broke off, on its connection thread; it must not raise.
using TNetHTTPRequestDoneEvent = std::function<void(const TNetHTTPRequestSummary& summary)>;

class TNetCustomHTTPServer : public net::TNetTCPServer {
 public:
  static constexpr int kDefaultHTTPPort = 80;

  TNetCustomHTTPServer();
  // Shutdown, then frees the session list and the MIME table.
  ~TNetCustomHTTPServer() override;

  // For destructors: deactivates (the session steps skipped), waits for
  // every connection thread however long it takes, and ends the cleaner
  // thread. The most derived server class calls it first thing in its
  // destructor, before its connection threads could see the object change
  // class under them; calling it again does nothing more.
  void Shutdown();

  bool SessionState() const { return FSessionState; }
  // Raises ENetHTTPCannotSwitchSessionStateWhenActive while the server is
  // active (and not being loaded).
  void SetSessionState(bool value);

  TNetMimeTable& MIMETable() { return *MimeTable; }
  TNetHTTPCustomSessionList& SessionList() { return *Sessions; }

  // The connection cycle: requests until a response leaves
  // CloseAfterResponse set, then the connection is closed.
  bool ExecutePeer(net::TNetPeerThread& thread) override;

  // Sets the session lookup's result on both records; false in
  // VContinueProcessing means the handler is not to be called.
  TNetHTTPSession* FindRequestSession(net::TNetPeerThread& thread, TNetHTTPRequestInfo& request,
                                      TNetHTTPResponseInfo& response, bool& VContinueProcessing);
  // A new session for the request, with its cookie in the response; none
  // while sessions are off.
  TNetHTTPSession* StartRequestSession(net::TNetPeerThread& thread, TNetHTTPResponseInfo& response,
                                       TNetHTTPRequestInfo& request);

  // Overridable operations; each default calls its event when assigned.
  virtual void MakeSession(net::TNetPeerThread& thread,
                           std::unique_ptr<TNetHTTPSession>& VHTTPSession);
  virtual void ReportInvalidSession(net::TNetPeerThread& thread, TNetHTTPRequestInfo& request,
                                    TNetHTTPResponseInfo& response, bool& VContinueProcessing,
                                    const std::string& AInvalidSessionID);
  virtual void DispatchOther(net::TNetPeerThread& thread, const std::string& ACommand,
                             const std::string& AData, const std::string& AVersion);
  virtual void DispatchGet(net::TNetPeerThread& thread, TNetHTTPRequestInfo& request,
                           TNetHTTPResponseInfo& response);
  virtual void MakePostStream(net::TNetPeerThread& thread,
                              std::unique_ptr<base::TStream>& VPostStream);
  // For handlers: sends the file as the response (type from the MIME table
  // when none is set, length from the file); returns the bytes sent.
  virtual std::int64_t ServeFile(net::TNetPeerThread& thread, TNetHTTPResponseInfo& response,
                                 const std::string& fileName);

  bool AutoStartSession = false;
  bool KeepAlive = false;
  bool ParseParams = true;
  std::string ServerSoftware;
  // Milliseconds; 0 switches sessions off at activation.
  std::int32_t SessionTimeOut = 0;
  TNetRequestLimits RequestLimits;
  // Time limits in ms; 0 (the default) for none. RequestTimeout: a request,
  // head and body, must have arrived this long after the server began to
  // wait for it, or the connection is closed without an answer (this also
  // ends a kept-alive connection left idle). SendTimeout: a send may wait
  // this long for the client to take a byte; past it the send fails with
  // ENetWriteTimeout and the connection is closed.
  int RequestTimeout = 0;
  int SendTimeout = 0;

  TNetHTTPOtherEvent OnCommandOther;
  TNetHTTPInvalidSessionEvent OnInvalidSession;
  TOnCreateSession OnCreateSession;
  TOnSessionStartEvent OnSessionStart;
  TOnSessionEndEvent OnSessionEnd;
  TNetHTTPRequestDoneEvent OnRequestDone;

 protected:
  // Session steps, then the TCP server's activation (a failure of which
  // ends the cleaner thread again).
  void Activate() override;
  // The TCP server's deactivation (connection threads end, so no handler
  // still uses a session), then the session steps.
  void Deactivate() override;

  // Assigned through TNetHTTPServer.
  TNetHTTPGetEvent OnCommandGet;
  TOnCreatePostStream OnCreatePostStream;

 private:
  void StartSessions();
  void StopSessionCleaner();
  void WaitForAllPeers();

  // One request on the connection; returns the close flag for the loop.
  bool ServeRequest(net::TNetPeerThread& thread, net::TNetTCPServerConnection& connection,
                    bool closeFlag);
  void ReadBody(net::TNetPeerThread& thread, net::TNetTCPServerConnection& connection,
                TNetHTTPRequestInfo& request);
  void PrepareResponse(net::TNetPeerThread& thread, TNetHTTPRequestInfo& request,
                       TNetHTTPResponseInfo& response, bool& continueProcessing);
  void CallHandler(net::TNetPeerThread& thread, TNetHTTPRequestInfo& request,
                   TNetHTTPResponseInfo& response);
  static void SendResponse(TNetHTTPResponseInfo& response);
  // Tells OnRequestDone what became of a request; swallows its errors.
  void ReportDone(const TNetHTTPRequestInfo& request, const TNetHTTPResponseInfo& response,
                  std::int64_t bytesSent, std::chrono::steady_clock::time_point started,
                  const char* failure) noexcept;

  bool FSessionState = false;
  bool Destroying = false;
  std::unique_ptr<TNetMimeTable> MimeTable;
  std::unique_ptr<TNetHTTPDefaultSessionList> Sessions;
  // Declared after the list it purges, so it goes first.
  std::unique_ptr<TNetHTTPSessionCleanerThread> Cleaner;
};

}  // namespace http
