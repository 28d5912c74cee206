// The HTTP server as a whole: sessions over real connections, the session
// state rule, files served for handlers, and the way the window hosts the
// server (settings applied while loading, activation, bind failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/TStream.h"
#include "http/HttpErrors.h"
#include "http/TNetHTTPServer.h"
#include "net/NetErrors.h"
#include "tests/support/PortReservation.h"
#include "tests/support/ProcessStats.h"
#include "tests/support/RawClient.h"
#include "tests/support/ServerHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using http::TNetHTTPRequestInfo;
using http::TNetHTTPResponseInfo;
using http::TNetHTTPServer;
using http::TNetHTTPSession;
using testsupport::RawClient;
using testsupport::ServerHarness;
using testsupport::WaitUntil;
using Clock = std::chrono::steady_clock;

// One request on a fresh connection; the whole answer.
std::string Ask(int port, const std::string& request, const std::string& from = "") {
  RawClient client(port, from);
  client.Send(request);
  return client.Read();
}

std::string Body(const std::string& answer) {
  // The body is whatever follows the first CRLF CRLF, the end of the header block; for example
  // "...Content-Length: 4\r\nServer: NetLibrary/1.0\r\n\r\nnone" gives "none".
  return answer.substr(answer.find("\r\n\r\n") + 4);
}

// Answers with the request's session id ("none" without one).
void AnswerSessionId(net::TNetPeerThread&, TNetHTTPRequestInfo& request,
                     TNetHTTPResponseInfo& response) {
  // The request and the response must point at the same session object, and the peer must be on
  // loopback: rfind with start position 0 only matches a prefix.
  EXPECT_EQ(request.CurrentSession, response.CurrentSession);
  EXPECT_EQ(request.RemoteAddress.rfind("127.0.0.", 0), 0u) << request.RemoteAddress;
  response.BodyText = request.CurrentSession ? request.CurrentSession->SessionID : "none";
}

// Session events, recorded from the connection and cleaner threads.
struct SessionEvents {
  // Entries are exact strings, so Count("end " + id) == 1 shows that a session ended exactly once;
  // the mutex is needed because connection threads and the cleaner both add entries.
  void Start(TNetHTTPSession& s) { Add("start " + s.SessionID); }
  void End(TNetHTTPSession& s) { Add("end " + s.SessionID); }
  void Add(const std::string& entry) {
    std::lock_guard lock(Guard);
    Entries.push_back(entry);
  }
  int Count(const std::string& entry) {
    std::lock_guard lock(Guard);
    return static_cast<int>(std::count(Entries.begin(), Entries.end(), entry));
  }
  std::mutex Guard;
  std::vector<std::string> Entries;
};

// Turns sessions on with the given timeout in milliseconds and with AutoStartSession, so any
// request without a valid cookie gets a new session. Members are destroyed in reverse order, so
// the harness, and with it the server, goes before events.
struct SessionServer {
  explicit SessionServer(int timeout) {
    TNetHTTPServer& server = harness.Server;
    server.SetSessionState(true);
    server.SessionTimeOut = timeout;
    server.AutoStartSession = true;
    server.OnSessionStart = [this](TNetHTTPSession& s) { events.Start(s); };
    server.OnSessionEnd = [this](TNetHTTPSession& s) { events.End(s); };
    server.OnCommandGet = AnswerSessionId;
  }
  SessionEvents events;  // outlives the server's sessions
  ServerHarness harness;
};

TEST(TNetHTTPServerSessions, StartedFoundThenExpiredByTheCleanerEndingOnce) {
  // A 300 ms timeout keeps the wait for the cleaner short.
  SessionServer s(300);
  std::mutex invalidGuard;
  std::string invalid;
  s.harness.Server.OnInvalidSession = [&](net::TNetPeerThread&, TNetHTTPRequestInfo&,
                                          TNetHTTPResponseInfo&, bool&, const std::string& id) {
    std::lock_guard lock(invalidGuard);
    invalid = id;
  };
  const int port = s.harness.Start();

  // No cookie, so a session is started; its 15-character id comes back both as the body and in an
  // upper-case NETHTTPSESSIONID cookie with path=/.
  const std::string first = Ask(port, "GET / HTTP/1.1\r\n\r\n");
  const std::string id = Body(first);
  ASSERT_EQ(id.size(), 15u);
  EXPECT_NE(first.find("\r\nSet-Cookie: NETHTTPSESSIONID=" + id + "; path=/\r\n"),
            std::string::npos)
      << first;
  EXPECT_EQ(s.events.Count("start " + id), 1);

  // The cookie name is matched in lower case and among other cookies. Because a found session
  // sends no new Set-Cookie, the lookup itself refreshes the session, and expiry is timed from
  // lastUse.
  const std::string again =
      Ask(port, "GET / HTTP/1.1\r\nCookie: other=1; nethttpsessionid=" + id + "\r\n\r\n");
  const auto lastUse = Clock::now();
  EXPECT_EQ(Body(again), id);
  EXPECT_EQ(again.find("Set-Cookie"), std::string::npos);

  // The same id from another address is not that session.
  const std::string elsewhere =
      Ask(port, "GET / HTTP/1.1\r\nCookie: NETHTTPSESSIONID=" + id + "\r\n\r\n", "127.0.0.2");
  EXPECT_NE(Body(elsewhere), id);
  {
    std::lock_guard lock(invalidGuard);
    EXPECT_EQ(invalid, id);
    invalid.clear();
  }

  ASSERT_TRUE(WaitUntil([&] { return s.events.Count("end " + id) == 1; }, 3000));
  // Lower bound: the 300 ms timeout; upper bound: 300 ms plus one 1000 ms cleaner round plus 500
  // ms, so at most 1800 ms.
  const auto expiredAfter =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastUse).count();
  EXPECT_GE(expiredAfter, 300);
  EXPECT_LE(expiredAfter, 300 + 1000 + 500);  // the next turn of the cleaner, with some slack

  // Once expired, the old id is invalid again, so the server starts a fresh session and sends its
  // cookie.
  const std::string late =
      Ask(port, "GET / HTTP/1.1\r\nCookie: NETHTTPSESSIONID=" + id + "\r\n\r\n");
  EXPECT_NE(Body(late), id);  // a new session instead
  EXPECT_NE(late.find("Set-Cookie: NETHTTPSESSIONID=" + Body(late)), std::string::npos);
  {
    std::lock_guard lock(invalidGuard);
    EXPECT_EQ(invalid, id);
  }
  // Deactivation ends the sessions still listed; the expired one must not be ended a second time.
  s.harness.Server.SetActive(false);
  EXPECT_EQ(s.events.Count("end " + id), 1);
  EXPECT_EQ(s.events.Count("end " + Body(late)), 1);  // cleared at deactivation
}

TEST(TNetHTTPServerSessions, InvalidSessionCanStopTheHandler) {
  // A 60000 ms timeout keeps any session alive for the whole test. The expected answer has no
  // Content-Length and no body, which shows that OnCommandGet never ran after continueProcessing
  // was cleared.
  SessionServer s(60000);
  s.harness.Server.OnInvalidSession = [](net::TNetPeerThread&, TNetHTTPRequestInfo&,
                                         TNetHTTPResponseInfo& response, bool& continueProcessing,
                                         const std::string&) {
    response.SetResponseCode(403);
    continueProcessing = false;
  };
  const int port = s.harness.Start();
  const std::string answer = Ask(port, "GET / HTTP/1.1\r\nCookie: NETHTTPSESSIONID=gone\r\n\r\n");
  EXPECT_EQ(answer,
            "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Type: text/html\r\n"
            "Server: NetLibrary/1.0\r\n\r\n");
}

TEST(TNetHTTPServerSessions, SessionFromOnCreateSessionGetsTheCookie) {
  // The session made by OnCreateSession is used as if the list had made it: its id goes out in the
  // cookie and is found again on the next request.
  SessionServer s(60000);
  s.harness.Server.OnCreateSession = [](net::TNetPeerThread&,
                                        std::unique_ptr<TNetHTTPSession>& session) {
    session = std::make_unique<TNetHTTPSession>(nullptr, "handmade", "");
  };
  const int port = s.harness.Start();
  EXPECT_NE(Ask(port, "GET / HTTP/1.1\r\n\r\n").find("Set-Cookie: NETHTTPSESSIONID=handmade"),
            std::string::npos);
  EXPECT_EQ(Body(Ask(port, "GET / HTTP/1.1\r\nCookie: NETHTTPSESSIONID=handmade\r\n\r\n")),
            "handmade");
}

// The window's settings: AutoStartSession on, SessionTimeOut 0. Sessions
// stay off even when SessionState was set, and a session cookie changes
// nothing.
TEST(TNetHTTPServerSessions, OffWithTheProgramsSettings) {
  // SessionTimeOut is never set here, and after Start SessionState reads false even when it was
  // set to true; the handler then sees no session and answers "none", Content-Length 4.
  for (bool stateSet : {false, true}) {
    ServerHarness harness;
    harness.Server.AutoStartSession = true;
    harness.Server.SetSessionState(stateSet);
    harness.Server.OnCommandGet = AnswerSessionId;
    const int port = harness.Start();
    EXPECT_FALSE(harness.Server.SessionState());
    EXPECT_EQ(Ask(port, "GET / HTTP/1.1\r\nCookie: NETHTTPSESSIONID=abcdefghijklmno\r\n\r\n"),
              "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\n"
              "Content-Length: 4\r\nServer: NetLibrary/1.0\r\n\r\nnone");
  }
}

TEST(TNetHTTPServerSessions, StateChangeRefusedOnlyWhileActive) {
  // A nonzero timeout keeps sessions on after Start, unlike the previous test. The setter throws
  // only while the server is active and leaves the state unchanged.
  ServerHarness harness;
  harness.Server.SetSessionState(true);
  harness.Server.SessionTimeOut = 1000;
  harness.Start();
  try {
    harness.Server.SetSessionState(false);
    ADD_FAILURE() << "no error";
  } catch (const http::ENetHTTPCannotSwitchSessionStateWhenActive& error) {
    EXPECT_STREQ(error.what(), "Cannot change session state when the server is active.");
  }
  EXPECT_TRUE(harness.Server.SessionState());
  harness.Server.SetActive(false);
  harness.Server.SetSessionState(false);
  EXPECT_FALSE(harness.Server.SessionState());
}

TEST(TNetHTTPServerSessions, DeactivationDoesNotWaitForTheCleanersTurn) {
  // Waiting until no peer thread is left ensures that the measured time covers only the shutdown,
  // not a connection still closing.
  SessionServer s(60000);
  const int port = s.harness.Start();
  const std::string id = Body(Ask(port, "GET / HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(WaitUntil([&] { return s.harness.Server.PeerThreads.IsEmpty(); }));
  const auto start = Clock::now();
  s.harness.Server.SetActive(false);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(took, 700);  // the TCP server's own 250 ms round, not a cleaner turn of 1000 ms
  EXPECT_EQ(s.events.Count("end " + id), 1);
}

TEST(TNetHTTPServerSessions, DestroyingAnActiveServerEndsItsSessionsOnce) {
  // events and id live outside the block, so they can be checked after the server's destructor has
  // run.
  SessionEvents events;
  std::string id;
  {
    TNetHTTPServer server;
    server.SetSessionState(true);
    server.SessionTimeOut = 60000;
    server.AutoStartSession = true;
    server.OnSessionEnd = [&](TNetHTTPSession& s) { events.End(s); };
    server.OnCommandGet = AnswerSessionId;
    // Binding.Port is read only after SetActive(true); the test takes it to hold the port the
    // server is listening on.
    net::TNetSocketHandle& binding = server.Bindings().Add();
    binding.IP = "127.0.0.1";
    server.SetActive(true);
    id = Body(Ask(binding.Port, "GET / HTTP/1.1\r\n\r\n"));
  }
  // The destructor alone, without SetActive(false), ended the session, and did so exactly once.
  EXPECT_EQ(events.Count("end " + id), 1);
}

TEST(TNetHTTPServer, ServeFileSendsTypeLengthAndBytes) {
  // With ContentType cleared, the answer's text/plain comes from the server for note.txt, and
  // ServeFile returns the 5 bytes it sent.
  testsupport::TempDir dir;
  const std::string path = dir.Write("note.txt", "hello");
  ServerHarness harness;
  TNetHTTPServer& server = harness.Server;
  server.OnCommandGet = [&](net::TNetPeerThread& thread, TNetHTTPRequestInfo&,
                            TNetHTTPResponseInfo& response) {
    response.ContentType.clear();
    EXPECT_EQ(server.ServeFile(thread, response, path), 5);
  };
  const int port = harness.Start();
  EXPECT_EQ(Ask(port, "GET /note.txt HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\n"
            "Content-Length: 5\r\nServer: NetLibrary/1.0\r\n\r\nhello");
}

// Each answered request is told once its answer is out: who asked, what,
// the status, the bytes the connection took, and why an answer broke off.
TEST(TNetHTTPServer, RequestDoneTellsWhoAskedWhatAndWhatWentBack) {
  ServerHarness harness;
  TNetHTTPServer& server = harness.Server;
  // 32 MiB is far more than the client reads before resetting, so the answer cannot be complete
  // when the connection breaks.
  constexpr std::size_t kBigBody = 32 * 1024 * 1024;
  server.OnCommandGet = [](net::TNetPeerThread&, TNetHTTPRequestInfo& request,
                           TNetHTTPResponseInfo& response) {
    if (request.RequestPath == "/fail") {
      throw std::runtime_error("no such suite");
    }
    if (request.RequestPath == "/big") {
      response.SetBodyStream(std::make_unique<base::TMemoryStream>(std::string(kBigBody, 'b')));
      return;
    }
    response.BodyText = "hello";
  };
  std::mutex lock;
  std::vector<http::TNetHTTPRequestSummary> done;
  server.OnRequestDone = [&](const http::TNetHTTPRequestSummary& summary) {
    std::lock_guard<std::mutex> hold(lock);
    done.push_back(summary);
  };
  const int port = harness.Start();
  const auto count = [&] {
    std::lock_guard<std::mutex> hold(lock);
    return done.size();
  };

  // The summary's Path is decoded (%20 becomes a blank) and has no query part, and BytesSent
  // equals the full answer the client read.
  const std::string hello =
      Ask(port, "GET /note%20a?x=1 HTTP/1.1\r\nUser-Agent: Phone/2.0\r\n\r\n");
  // Waiting after each request keeps the summaries in request order, done[0] to done[2].
  ASSERT_TRUE(WaitUntil([&] { return count() == 1; }));
  // The handler throws, so the server answers 500; with no User-Agent header the summary's
  // UserAgent is empty.
  const std::string failed = Ask(port, "HEAD /fail HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(WaitUntil([&] { return count() == 2; }));
  {
    // Reads at least 64 KiB, then resets the connection; the summary then carries a non-empty
    // Failure and fewer bytes than the body.
    RawClient client(port);
    client.Send("GET /big HTTP/1.1\r\n\r\n");
    ASSERT_GE(client.Read(65536).size(), 65536u);
    client.Reset();
  }
  ASSERT_TRUE(WaitUntil([&] { return count() == 3; }));

  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(done[0].RemoteAddress, "127.0.0.1");
  EXPECT_EQ(done[0].Method, "GET");
  EXPECT_EQ(done[0].Path, "/note a");
  EXPECT_EQ(done[0].UserAgent, "Phone/2.0");
  EXPECT_EQ(done[0].ResponseCode, 200);
  EXPECT_EQ(done[0].BytesSent, static_cast<std::int64_t>(hello.size()));
  EXPECT_GE(done[0].Duration.count(), 0);
  EXPECT_EQ(done[0].Failure, "");

  EXPECT_EQ(done[1].Method, "HEAD");
  EXPECT_EQ(done[1].ResponseCode, 500);
  EXPECT_EQ(done[1].UserAgent, "");
  EXPECT_EQ(done[1].BytesSent, static_cast<std::int64_t>(failed.size()));

  EXPECT_EQ(done[2].Path, "/big");
  EXPECT_NE(done[2].Failure, "");
  EXPECT_LT(done[2].BytesSent, static_cast<std::int64_t>(kBigBody));
}

// The window's settings, applied while loading; Loaded() activates.
void ApplyWindowSettings(TNetHTTPServer& server, int port, std::atomic<int>& connects) {
  // BeginLoading comes first so that SetActive(true) is only recorded and takes effect in
  // Loaded(). OnConnect captures connects by reference, so the caller must keep it alive for as
  // long as the server runs.
  server.BeginLoading();
  server.SetActive(true);
  server.SetDefaultPort(port);
  server.AutoStartSession = true;
  server.Greeting.SetNumericCode(0);
  server.MaxConnectionReply.SetNumericCode(0);
  server.ReplyUnknownCommand.SetNumericCode(0);
  server.ReplyExceptionCode = 0;
  server.OnConnect = [&connects](net::TNetPeerThread&) { ++connects; };
  server.OnCommandGet = [](net::TNetPeerThread&, TNetHTTPRequestInfo& request,
                           TNetHTTPResponseInfo& response) {
    response.BodyText = "served " + request.RequestPath;
  };
}

TEST(TNetHTTPServerHosting, LoadedActivatesWithTheWindowsSettings) {
  const testsupport::PortReservation reserved;  // refuses connects once the server has gone
  const int port = reserved.Port();
  std::atomic<int> connects{0};
  {
    TNetHTTPServer server;
    // Before the window's settings apply, the default port is 80.
    EXPECT_EQ(server.DefaultPort(), 80);
    ApplyWindowSettings(server, port, connects);
    EXPECT_FALSE(server.Active());  // only recorded while loading
    server.Loaded();
    ASSERT_TRUE(server.Active());
    // Content-Length 27 is "served " (7) plus "/test/getNextApp.jad" (20).
    EXPECT_EQ(Ask(port, "GET /test/getNextApp.jad HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\n"
              "Content-Length: 27\r\nServer: NetLibrary/1.0\r\n\r\nserved /test/getNextApp.jad");
    // Exactly one connect, the one made by Ask.
    EXPECT_EQ(connects, 1);
  }
  // Destruction stopped listening.
  EXPECT_THROW(RawClient{port}, std::runtime_error);
}

TEST(TNetHTTPServerHosting, BindFailureRaisesAndLeavesNothingRunning) {
  // holder listens on the port first, so the second server's bind fails.
  ServerHarness holder;  // holds the port
  holder.Server.OnCommandGet = AnswerSessionId;
  const int port = holder.Start();
  // Threads is read from the process status before and after, so any thread left behind by the
  // failed Loaded(), such as a listener or the session cleaner, would change the count.
  const long threadsBefore = testsupport::StatusField("Threads");
  std::atomic<int> connects{0};
  TNetHTTPServer server;
  ApplyWindowSettings(server, port, connects);
  server.SetSessionState(true);  // so that a cleaner thread would be started
  server.SessionTimeOut = 60000;
  EXPECT_THROW(server.Loaded(), net::ENetCouldNotBindSocket);
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(testsupport::StatusField("Threads"), threadsBefore);
}

}  // namespace
