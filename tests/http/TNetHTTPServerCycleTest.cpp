// The connection cycle over loopback: what a raw client receives, byte for
// byte, for requests of every kind, and which error ended the connection
// when nothing was answered. The same table then runs over a scripted
// client that cuts each request into receives at every offset.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/TextHelpers.h"
#include "http/TNetHTTPServer.h"
#include "net/TNetPeerThread.h"
#include "net/TNetTCPServerConnection.h"
#include "tests/support/InputSplits.h"
#include "tests/support/RawClient.h"
#include "tests/support/ScriptedIOHandler.h"
#include "tests/support/ServerHarness.h"

namespace {

using http::TNetHTTPRequestInfo;
using http::TNetHTTPResponseInfo;
using http::TNetHTTPServer;
using testsupport::RawClient;
using testsupport::ServerHarness;

// The request as the handler saw it, one field per line.
std::string Describe(const TNetHTTPRequestInfo& request) {
  // Each header line is bracketed, so an empty line or a blank at either end stays visible in the
  // echo.
  std::string headers;
  for (const std::string& line : request.HeaderLines.Strings()) {
    headers += "[" + line + "]";
  }
  std::string text = "method=" + request.RequestMethod + "\npath=" + request.RequestPath +
                     "\nversion=" + request.ProtocolVersion + "\nquery=" + request.QueryText +
                     "\nform=" + request.FormText + "\nheaders=" + headers;
  // Credentials and the stream size are added only when present, so most expected echoes end at
  // the headers.
  if (request.AuthPresent) {
    text += "\nauth=" + request.AuthUser + ":" + request.AuthPassword;
  }
  if (request.PostStream) {
    text += "\nstream=" + std::to_string(request.PostStream->Size());
  }
  return text;
}

// Selects the handler's behaviour: echo the request, throw before any head, send a head then
// throw, or set a Basic realm.
enum class Handler { Echo, Throw, HeaderThenThrow, Challenge };

void Handle(Handler kind, TNetHTTPRequestInfo& request, TNetHTTPResponseInfo& response) {
  switch (kind) {
    case Handler::Echo:
      response.BodyText = Describe(request);
      return;
    case Handler::Throw:
      // The message becomes the 500 body, which is why that case expects Content-Length 28.
      throw std::out_of_range("List index out of bounds (0)");
    case Handler::HeaderThenThrow:
      response.ContentType = "text/plain";
      // With the head already out, the cycle can only append the message text; the expected answer
      // keeps status 200 and has no length.
      response.SendHeader();
      throw std::runtime_error("late failure");
    case Handler::Challenge:
      // A realm with no body text makes the server send the 401 page.
      response.BasicRealm = "phone";
      return;
  }
}

// A 200 answer as the cycle writes it with the server's defaults.
std::string Answer(const std::string& body, const std::string& connection = "close") {
  // The head is written in the order the cycle uses, with Content-Length taken from the body's
  // size.
  return "HTTP/1.1 200 OK\r\nConnection: " + connection +
         "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nServer: NetLibrary/1.0\r\n\r\n" + body;
}

std::string Echoed(const std::string& method, const std::string& path, const std::string& version,
                   const std::string& rest = "") {
  return "method=" + method + "\npath=" + path + "\nversion=" + version + rest;
}

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += line + "\r\n";
  }
  return text;
}

struct CycleCase {
  const char* Name;
  std::string Request;
  // When this is empty the test also requires that the server closed the connection.
  std::string Expected;                  // empty: the connection is closed without an answer
  std::vector<std::string> Errors = {};  // reported by the connection thread
  std::function<void(TNetHTTPServer&)> Configure = nullptr;
  Handler Kind = Handler::Echo;
  bool ShutdownWrite = false;
  bool ResetAfterSend = false;
  // Format is "command|target|version", as recorded by Configure.
  std::string Other = "";  // what reached OnCommandOther
};

// A failure names the case instead of dumping its bytes.
void PrintTo(const CycleCase& c, std::ostream* os) {
  *os << c.Name;
}

// The echo tail when a request has no query, form or headers.
const std::string kNoExtras = "\nquery=\nform=\nheaders=";

std::vector<CycleCase> Cases() {
  // Five lines of 15000 bytes exceed the header byte limit while staying far below the 1001 lines
  // of the line-count case.
  const std::string tooLong = std::string(15000, 'x');
  // Cases to note: PUT and OPTIONS reach OnCommandOther with the raw target, get no answer and
  // report no error. A POST without a length reads until the client shuts down writing. A negative
  // length reads no body. Content-Length 67108865 and an overflowing length close before any body.
  // In the keep-alive case, the request's "Connection: close" is ignored while KeepAlive is on.
  return {
      {"LowerCaseGet", "get /a.jad HTTP/1.1\r\nHost: h\r\n\r\n",
       Answer(Echoed("GET", "/a.jad", "HTTP/1.1", "\nquery=\nform=\nheaders=[Host: h]"))},
      {"LowerCaseHead", "head /x HTTP/1.0\r\n\r\n",
       Answer(Echoed("HEAD", "/x", "HTTP/1.0", kNoExtras))},
      {"LowerCasePostWithLengthZero", "post /x HTTP/1.0\r\nContent-Length: 0\r\n\r\n",
       Answer(Echoed("POST", "/x", "HTTP/1.0", "\nquery=\nform=\nheaders=[Content-Length: 0]"))},
      {"TargetWithBlankKeepsIt", "GET /a b.jad HTTP/1.1\r\n\r\n",
       Answer(Echoed("GET", "/a b.jad", "HTTP/1.1", kNoExtras))},
      {"NoVersionMakesTargetTheVersion", "GET /only\r\n\r\n",
       Answer(Echoed("GET", "", "/only", kNoExtras))},
      {"AsteriskTarget", "GET * HTTP/1.1\r\n\r\n",
       Answer(Echoed("GET", "*", "HTTP/1.1", kNoExtras))},
      {"QueryAndDotStuffedHeader", "GET /p?a=1&b=%41 HTTP/1.1\r\n..X: .y\r\n\r\n",
       Answer(Echoed("GET", "/p", "HTTP/1.1", "\nquery=a=1&b=%41\nform=\nheaders=[.X: .y]"))},
      {"NoBlankClosesWithoutAnswer", "NOBLANK\r\n", "", {"ENetHTTPErrorParsingCommand"}},
      {"EmptyLineClosesWithoutAnswer",
       "\r\nGET / HTTP/1.1\r\n\r\n",
       "",
       {"ENetHTTPErrorParsingCommand"}},
      {"PutGoesToOtherUnreadAndUnanswered",
       "PUT /up?x=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
       "",
       {},
       nullptr,
       Handler::Echo,
       false,
       false,
       "PUT|/up?x=1|HTTP/1.1"},
      {"OptionsGoesToOther",
       "options * HTTP/1.1\r\n\r\n",
       "",
       {},
       nullptr,
       Handler::Echo,
       false,
       false,
       "OPTIONS|*|HTTP/1.1"},
      {"PostWithBody", "POST /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
       Answer(
           Echoed("POST", "/f", "HTTP/1.1", "\nquery=\nform=hello\nheaders=[Content-Length: 5]"))},
      {"PostWithoutLengthReadsUntilClientShutsDown",
       "POST /f?q HTTP/1.0\r\n\r\nto the end",
       Answer(Echoed("POST", "/f", "HTTP/1.0", "\nquery=q\nform=to the end\nheaders=")),
       {},
       nullptr,
       Handler::Echo,
       true},
      {"BodyShorterThanItsLengthThenCloseIsNotAnswered",
       "POST /f HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
       "",
       {"ENetConnClosedGracefully"},
       nullptr,
       Handler::Echo,
       true},
      {"NegativeLengthReadsNoBody", "POST /f HTTP/1.0\r\nContent-Length: -5\r\n\r\n",
       Answer(Echoed("POST", "/f", "HTTP/1.0", "\nquery=\nform=\nheaders=[Content-Length: -5]"))},
      {"BodyIntoCallersStreamStaysWithRequest",
       "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
       Answer(Echoed("POST", "/f", "HTTP/1.1",
                     "\nquery=\nform=\nheaders=[Content-Length: 3]\nstream=3")),
       {},
       [](TNetHTTPServer& server) {
         // With a post stream supplied, the body goes there instead of FormText, so the echo shows
         // form= empty and stream=3.
         server.OnCreatePostStream = [](net::TNetPeerThread&, std::unique_ptr<base::TStream>& s) {
           s = std::make_unique<base::TMemoryStream>();
         };
       }},
      {"HandlerErrorGives500WithMessage",
       "GET / HTTP/1.1\r\n\r\n",
       "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\nContent-Type: text/html\r\n"
       "Content-Length: 28\r\nServer: NetLibrary/1.0\r\n\r\nList index out of bounds (0)",
       {},
       nullptr,
       Handler::Throw},
      {"HeaderSentThenErrorAddsOnlyTheMessage",
       "GET / HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\n"
       "Server: NetLibrary/1.0\r\n\r\nlate failure",
       {},
       nullptr,
       Handler::HeaderThenThrow},
      {"BasicChallengeWithoutBodyGetsItsPage",
       "GET / HTTP/1.1\r\n\r\n",
       "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/html\r\n"
       "Content-Length: 49\r\nServer: NetLibrary/1.0\r\n"
       "WWW-Authenticate: Basic realm=\"phone\"\r\n\r\n"
       "<HTML><BODY><B>401 Unauthorized</B></BODY></HTML>",
       {},
       nullptr,
       Handler::Challenge},
      {"OtherAuthorizationSchemeClosesWithoutAnswer",
       "GET / HTTP/1.1\r\nAuthorization: Digest abc\r\n\r\n",
       "",
       {"ENetHTTPUnsupportedAuthorisationScheme"}},
      {"OddLengthBase64ClosesWithoutAnswer",
       "GET / HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYXNzA\r\n\r\n",
       "",
       {"ENetException"}},
      {"LowerCaseBasicAccepted", "GET / HTTP/1.1\r\nAuthorization: basic dXNlcjpwYXNz\r\n\r\n",
       Answer(Echoed("GET", "/", "HTTP/1.1",
                     "\nquery=\nform=\nheaders=[Authorization: basic dXNlcjpwYXNz]"
                     "\nauth=user:pass"))},
      {"KeepAliveServesSecondRequestOnOneConnection",
       "GET /1 HTTP/1.1\r\nConnection: close\r\n\r\nGET /2 HTTP/1.1\r\n\r\n",
       Answer(Echoed("GET", "/1", "HTTP/1.1", "\nquery=\nform=\nheaders=[Connection: close]"),
              "keep-alive") +
           Answer(Echoed("GET", "/2", "HTTP/1.1", kNoExtras), "keep-alive"),
       {"ENetConnClosedGracefully"},  // the client's close ends the wait for a third
       [](TNetHTTPServer& server) { server.KeepAlive = true; }},
      {"ServerSoftwareKeepsItsBlanks",
       "GET / HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: 2\r\n"
       "Server:  Uploader 1 \r\n\r\nok",
       {},
       [](TNetHTTPServer& server) {
         // The value is written verbatim, blanks included, after "Server: ".
         server.ServerSoftware = " Uploader 1 ";
         // This replaces the echo handler because Configure runs a case's own setup last.
         server.OnCommandGet = [](net::TNetPeerThread&, TNetHTTPRequestInfo&,
                                  TNetHTTPResponseInfo& response) { response.BodyText = "ok"; };
       }},
      {"ResetByClientEndsQuietly", "GET /partial", "", {}, nullptr, Handler::Echo, false, true},
      {"TooManyHeaderLinesCloseWithoutAnswer",
       "GET / HTTP/1.1\r\n" + Lines(1001, "X: y") + "\r\n",
       "",
       {"ENetHTTPRequestTooLarge"}},
      {"TooManyHeaderBytesCloseWithoutAnswer",
       "GET / HTTP/1.1\r\n" + Lines(5, "X: " + tooLong) + "\r\n",
       "",
       {"ENetHTTPRequestTooLarge"}},
      {"HugeContentLengthClosesAtOnce",
       "POST / HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n",
       "",
       {"ENetHTTPRequestTooLarge"}},
      {"OverflowingContentLengthClosesAtOnce",
       "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
       "",
       {"ENetHTTPRequestTooLarge"}},
      {"BodyWithoutLengthPastTheLimitCloses",
       "POST / HTTP/1.1\r\n\r\n" + std::string(2000, 'b'),
       "",
       {"ENetHTTPRequestTooLarge"},
       [](TNetHTTPServer& server) { server.RequestLimits.MaxBodySize = 1000; }},
  };
}

// The server's events for a case: the handler of its kind for GET, POST
// and HEAD, and a record of what reached OnCommandOther.
void Configure(const CycleCase& c, TNetHTTPServer& server, std::mutex& otherGuard,
               std::string& other) {
  // One handler serves GET, POST and HEAD, as the expected echoes of those methods show.
  server.OnCommandGet = [&c](net::TNetPeerThread&, TNetHTTPRequestInfo& request,
                             TNetHTTPResponseInfo& response) { Handle(c.Kind, request, response); };
  // OnCommandOther runs on a connection thread while the test reads other afterwards, so both
  // sides take the lock.
  server.OnCommandOther = [&](net::TNetPeerThread&, const std::string& command,
                              const std::string& data, const std::string& version) {
    std::lock_guard lock(otherGuard);
    other = command + "|" + data + "|" + version;
  };
  // Runs after the defaults, so a case can replace any event set above.
  if (c.Configure) {
    c.Configure(server);
  }
}

class ConnectionCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(ConnectionCycle, ClientReceivesExactly) {
  const CycleCase& c = GetParam();
  ServerHarness harness;
  std::mutex otherGuard;
  std::string other;
  Configure(c, harness.Server, otherGuard, other);
  // Start returns the port the system picked.
  const int port = harness.Start();
  {
    // The client is scoped so its socket closes before the wait for peer threads; the keep-alive
    // case ends only on that close.
    RawClient client(port);
    client.Send(c.Request);
    if (c.ResetAfterSend) {
      // The client resets without reading, so only the errors and other are checked.
      client.Reset();
    } else {
      if (c.ShutdownWrite) {
        // Ends the body of a POST without a length, and makes a short body end in
        // ENetConnClosedGracefully.
        client.ShutdownWrite();
      }
      // Read stops once the expected number of bytes has arrived. With an empty expectation it
      // reads until the close.
      EXPECT_EQ(client.Read(c.Expected.size()), c.Expected);
      if (c.Expected.empty()) {
        EXPECT_TRUE(client.ServerClosed());
      }
    }
  }
  // Errors are read only after every connection thread has ended, so the list is complete.
  EXPECT_EQ(harness.ErrorsAfterPeersEnd(), c.Errors);
  std::lock_guard lock(otherGuard);
  EXPECT_EQ(other, c.Other);
}

INSTANTIATE_TEST_SUITE_P(Requests, ConnectionCycle, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Builds one string, so a mismatch shows errors, other, close state and sent bytes together; each
// error is followed by a blank.
std::string CycleOutcome(const std::vector<std::string>& errors, const std::string& other,
                         bool closed, const std::string& sent) {
  std::string text = "errors=";
  for (const std::string& error : errors) {
    text += error + " ";
  }
  return text + "other=" + other + (closed ? " closed" : " open") + " sent=" + sent;
}

// The cycles of one case on the test's thread, each over a connection
// whose client sends the given chunks, one per receive, and then ends its
// input. The server is configured once and never activated.
class ScriptedCycles {
 public:
  // Configured once and never activated; each Outcome runs a cycle directly on this thread.
  explicit ScriptedCycles(const CycleCase& c) { Configure(c, Server, OtherGuard, Other); }

  // What the client got and what the connection's thread would have
  // reported.
  std::string Outcome(const std::vector<std::string>& chunks) {
    testsupport::ScriptedIOHandler client(chunks);  // outlives the connection
    net::TNetPeerThread thread;                     // never launched: it only holds the connection
    // The connection belongs to the same server, so the cycle uses its events and limits.
    auto connection = std::make_unique<net::TNetTCPServerConnection>(&Server);
    connection->SetIOHandler(&client);
    thread.SetPeerConnection(std::move(connection));
    // Cleared so what one split records cannot leak into the next.
    Other.clear();
    std::vector<std::string> errors;
    try {
      // The error the connection thread would report is caught here instead, as its class name.
      Server.ExecutePeer(thread);
    } catch (const std::exception& error) {
      errors.push_back(base::ErrorClassName(error));
    }
    // The close state is read from the connection and the answer from the scripted client.
    return CycleOutcome(errors, Other, !thread.PeerConnection()->IsConnected(), client.Sent());
  }

 private:
  std::mutex OtherGuard;
  std::string Other;
  TNetHTTPServer Server;
};

class ConnectionCycleSplits : public ::testing::TestWithParam<CycleCase> {};

// However the request is cut into receives, the request line, the header
// block and the body are read alike: the same answer, the same error and
// the same close as when it arrives whole.
TEST_P(ConnectionCycleSplits, SameAnswerWhereverTheRequestIsCut) {
  const CycleCase& c = GetParam();
  ScriptedCycles cycles(c);
  // The scripted client always ends its input, so every case is expected to end closed. An empty
  // result means no split's outcome differed from the whole-request one.
  EXPECT_EQ(testsupport::SplitsThatDiffer(
                c.Request, CycleOutcome(c.Errors, c.Other, true, c.Expected),
                [&](const std::vector<std::string>& chunks) { return cycles.Outcome(chunks); }),
            "");
}

// A reset is something only a socket does.
std::vector<CycleCase> CasesWithoutReset() {
  std::vector<CycleCase> cases = Cases();
  // Reset cases are removed because a scripted client cannot reset.
  std::erase_if(cases, [](const CycleCase& c) { return c.ResetAfterSend; });
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Requests, ConnectionCycleSplits, ::testing::ValuesIn(CasesWithoutReset()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
