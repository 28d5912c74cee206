/*
 * Checks how a response record writes its head and body to a loopback connection: header order and
 * defaults, Content-Length from text or stream, text taking precedence over a stream, body stream
 * ownership, reason phrases, Basic challenges, line breaks in header values and the OnBodySent
 * event. Most tests build a Response, which sets "Connection: close". Its Send follows the
 * connection cycle (head, then body only when there is text or a stream), then closes the server
 * end and returns every byte the client received. Three stream subclasses serve as bodies: one
 * records its destruction, one reports a size past 4 GiB, and one whose reads throw past a
 * position.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/TStream.h"
#include "http/HttpErrors.h"
#include "http/TNetHTTPResponseInfo.h"
#include "net/TNetConnectionIntercept.h"
#include "tests/support/LoopbackPair.h"
#include "tests/support/TempDir.h"

namespace {

using namespace http;
using testsupport::LoopbackPair;

// Every head built by Response begins with these two lines. Content-Type and Content-Length
// follow, then custom headers, then Server, then Location, WWW-Authenticate or Set-Cookie.
const std::string kHead200 = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
// The default Server line, written when no other server software is set.
const std::string kServer = "Server: NetLibrary/1.0\r\n";

// A text stream that reports its destruction.
class TrackedStream : public base::TStringStream {
 public:
  TrackedStream(std::string text, bool& destroyed)
      : base::TStringStream(std::move(text)), Destroyed(destroyed) {
    // The flag is reset here, so it reflects this stream's lifetime even when the caller reuses a
    // variable.
    Destroyed = false;
  }
  ~TrackedStream() override { Destroyed = true; }

 private:
  // A reference to the caller's flag, which must outlive the stream.
  bool& Destroyed;
};

// A stream that claims more bytes than a 32-bit length can hold.
class HugeStream : public base::TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t, base::SeekOrigin) override { return 0; }
  // 5 << 30 is 5368709120, more than 4294967295. Because Read yields nothing, only the head can be
  // checked.
  std::int64_t Size() override { return 5LL << 30; }
};

// A text stream whose reads fail once failAt bytes have been read.
class FailingStream : public base::TStringStream {
 public:
  FailingStream(std::string text, std::int64_t failAt)
      : base::TStringStream(std::move(text)), FailAt(failAt) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    // Position is checked before each read. With failAt 65536 and 32768-byte blocks, two reads
    // succeed and the third throws; failAt 0 throws at once.
    if (Position() >= FailAt) {
      throw base::EReadError();
    }
    return base::TStringStream::Read(buffer, count);
  }

 private:
  std::int64_t FailAt;
};

// A response as the connection cycle makes it: "Connection: close".
struct Response {
  LoopbackPair pair;
  // pair is declared first, so the connection exists before info takes its address and is
  // destroyed after info.
  TNetHTTPResponseInfo info{&pair.Server};
  Response() { info.SetCloseAfterResponse(true); }
  // Header and body as the cycle sends them.
  std::string Send() {
    info.SendHeader();
    // The same test the cycle uses, so an empty record sends its head only.
    if (!info.BodyText.empty() || info.BodyStream() != nullptr) {
      info.SendBody();
    }
    return pair.CloseAndReceive();
  }
};

TEST(TNetHTTPResponseInfo, TextBody) {
  Response response;
  response.info.ContentType = "text/vnd.sun.j2me.app-descriptor";
  response.info.BodyText = "MIDlet-Name: X\r\n";
  EXPECT_EQ(response.Send(), kHead200 +
                                 "Content-Type: text/vnd.sun.j2me.app-descriptor\r\n"
                                 "Content-Length: 16\r\n" +
                                 kServer + "\r\nMIDlet-Name: X\r\n");
  EXPECT_EQ(response.info.BodyText, "");
}

TEST(TNetHTTPResponseInfo, FileStreamBodyIsSentAndReleased) {
  // The fixture's size is asserted first so the expected Content-Length of 61705 is known to be
  // right.
  const std::string path = testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME.jar";
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 61705u);

  Response response;
  response.info.ContentType = "application/java-archive";
  response.info.SetBodyStream(
      std::make_unique<base::TFileStream>(path, base::FileShare::DenyWrite));
  response.info.SendHeader();
  response.info.SendBody();
  // After SendBody the record no longer holds the stream it owned.
  EXPECT_EQ(response.info.BodyStream(), nullptr);
  EXPECT_EQ(response.pair.CloseAndReceive(), kHead200 +
                                                 "Content-Type: application/java-archive\r\n"
                                                 "Content-Length: 61705\r\n" +
                                                 kServer + "\r\n" + bytes);
}

TEST(TNetHTTPResponseInfo, HeadLeavesInOneSendAndStreamInBlocks) {
  std::vector<std::int64_t> sends;
  net::TNetConnectionIntercept counter;
  // Records the size of every block the server connection sends, in order.
  counter.OnSend = [&sends](net::TNetConnectionIntercept&, base::TStream& block) {
    sends.push_back(block.Size());
  };
  Response response;
  response.pair.Server.Intercept = &counter;
  response.info.SetBodyStream(std::make_unique<base::TFileStream>(
      testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME.jar", base::FileShare::DenyWrite));
  response.info.SendHeader();
  ASSERT_EQ(sends.size(), 1u);
  response.info.SendBody();
  // The head goes in one send, the body in 32768-byte blocks: 61705 gives 32768 and then 28937.
  EXPECT_EQ(sends, (std::vector<std::int64_t>{sends[0], 32768, 61705 - 32768}));
  response.pair.Server.Intercept = nullptr;
}

// SendBody without a header sent first writes the same bytes as SendHeader
// then SendBody; a text body (a challenge's page too) shares the head's send.
TEST(TNetHTTPResponseInfo, SendBodyAloneSendsTheHeadWithATextBody) {
  struct Case {
    const char* Name;
    std::string Realm;
    std::string Text;
    std::string Stream;
    std::size_t Sends;
  };
  // Text and challenge bodies share the head's single send. A stream body needs a second send;
  // "stream bytes" fits one block.
  const Case cases[] = {
      {"Text", "", "MIDlet-Name: X\r\n", "", 1},
      {"ChallengeWithText", "phone", "secret", "", 1},
      {"ChallengeWithoutText", "phone", "", "", 1},
      {"Stream", "", "", "stream bytes", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto fill = [&c](TNetHTTPResponseInfo& info) {
      info.BasicRealm = c.Realm;
      info.BodyText = c.Text;
      if (!c.Stream.empty()) {
        info.SetBodyStream(std::make_unique<base::TStringStream>(c.Stream));
      }
    };
    Response apart;
    fill(apart.info);
    // The reference bytes come from the two-step path that Send uses.
    const std::string expected = apart.Send();

    std::size_t sends = 0;
    net::TNetConnectionIntercept counter;
    counter.OnSend = [&sends](net::TNetConnectionIntercept&, base::TStream&) { ++sends; };
    Response together;
    together.pair.Server.Intercept = &counter;
    fill(together.info);
    // SendBody with no head sent yet must write the head itself, to produce the same bytes as the
    // reference.
    together.info.SendBody();
    together.pair.Server.Intercept = nullptr;
    EXPECT_EQ(together.pair.CloseAndReceive(), expected);
    EXPECT_EQ(sends, c.Sends);
  }
}

TEST(TNetHTTPResponseInfo, TextWinsOverStream) {
  bool destroyed = false;
  Response response;
  response.info.BodyText = "hi";
  response.info.SetBodyStream(std::make_unique<TrackedStream>("stream bytes", destroyed));
  // Content-Length 2 comes from the text. The owned stream is never sent, yet it is freed.
  EXPECT_EQ(response.Send(),
            kHead200 + "Content-Type: text/html\r\nContent-Length: 2\r\n" + kServer + "\r\nhi");
  EXPECT_TRUE(destroyed);
}

TEST(TNetHTTPResponseInfo, NeitherTextNorStreamEndsAfterHead) {
  Response response;
  // With neither text nor a stream the head has no Content-Length and nothing follows the blank
  // line.
  EXPECT_EQ(response.Send(), kHead200 + "Content-Type: text/html\r\n" + kServer + "\r\n");
}

TEST(TNetHTTPResponseInfo, SendBodyOnFreshRecordWritesFallbackPage) {
  LoopbackPair pair;
  TNetHTTPResponseInfo info(&pair.Server);
  info.SendBody();
  EXPECT_TRUE(info.HeaderSent());
  // Without SetCloseAfterResponse there is no Connection line. The fallback page has no
  // Content-Length and ends in CRLF.
  EXPECT_EQ(pair.CloseAndReceive(), "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + kServer +
                                        "\r\n<HTML><BODY><B>200 OK</B></BODY></HTML>\r\n");
}

TEST(TNetHTTPResponseInfo, ResponseCodes) {
  struct Case {
    int code;
    const char* phrase;
    bool closes;
  };
  // Only 404 turns on close-after-response, even after it was set false. The Connection value
  // follows that flag. Codes 402 and 999 both get the unknown phrase.
  const Case cases[] = {
      {200, "OK", false},
      {402, "Unknown Response Code", false},
      {404, "Not Found", true},
      {413, "Request Entity To Long", false},
      {500, "Internal Server Error", false},
      {999, "Unknown Response Code", false},
  };
  for (const Case& c : cases) {
    // A null connection is enough here because nothing is sent.
    TNetHTTPResponseInfo info(nullptr);
    info.SetCloseAfterResponse(false);
    info.SetResponseCode(c.code);
    EXPECT_EQ(info.ResponseCode(), c.code);
    EXPECT_EQ(info.ReasonPhrase, c.phrase) << c.code;
    EXPECT_EQ(info.CloseAfterResponse(), c.closes) << c.code;
    EXPECT_EQ(info.Connection, c.closes ? "close" : "keep-alive") << c.code;
  }
}

TEST(TNetHTTPResponseInfo, UnlistedCodeOnTheWire) {
  Response response;
  response.info.SetResponseCode(402);
  const std::string received = response.Send();
  // The unknown phrase also appears in the status line on the wire.
  EXPECT_EQ(received.substr(0, received.find("\r\n")), "HTTP/1.1 402 Unknown Response Code");
}

TEST(TNetHTTPResponseInfo, BasicRealmChallenge) {
  Response response;
  response.info.BasicRealm = "phone";
  response.info.BodyText = "secret";
  const std::string page = "<HTML><BODY><B>401 Unauthorized</B></BODY></HTML>";
  // 49 is the page's length, so it is the Content-Length the challenge must carry.
  ASSERT_EQ(page.size(), 49u);
  // The realm turns the status into 401 and replaces the handler's text "secret" with the fixed
  // page. The challenge line follows Server.
  EXPECT_EQ(response.Send(),
            "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/html\r\n"
            "Content-Length: 49\r\n" +
                kServer + "WWW-Authenticate: Basic realm=\"phone\"\r\n\r\n" + page);
}

TEST(TNetHTTPResponseInfo, SecondSendHeaderRaisesAndWritesNothing) {
  Response response;
  response.info.SendHeader();
  try {
    response.info.SendHeader();
    FAIL() << "no error";
  } catch (const ENetHTTPHeaderAlreadyWritten& error) {
    // The second call must throw before writing anything; the wire below shows a single head.
    EXPECT_STREQ(error.what(), "Header has already been written.");
    EXPECT_NE(dynamic_cast<const ENetHTTPServerError*>(&error), nullptr);
  }
  EXPECT_EQ(response.pair.CloseAndReceive(),
            kHead200 + "Content-Type: text/html\r\n" + kServer + "\r\n");
}

TEST(TNetHTTPResponseInfo, OwnedStreamIsFreedBorrowedIsNot) {
  bool ownedGone = false;
  {
    TNetHTTPResponseInfo info(nullptr);
    // A new record owns its body stream by default, so a unique_ptr passed in is freed with the
    // record.
    EXPECT_TRUE(info.OwnsBodyStream());
    info.SetBodyStream(std::make_unique<TrackedStream>("a", ownedGone));
    EXPECT_FALSE(ownedGone);
  }
  EXPECT_TRUE(ownedGone);

  bool replacedGone = false;
  TNetHTTPResponseInfo info(nullptr);
  info.SetBodyStream(std::make_unique<TrackedStream>("a", replacedGone));
  bool borrowedGone = false;
  TrackedStream borrowed("kept", borrowedGone);
  // Setting a raw pointer frees the owned stream it replaces and clears ownership.
  info.SetBodyStream(&borrowed);
  EXPECT_TRUE(replacedGone);
  EXPECT_FALSE(info.OwnsBodyStream());
  // Releasing a borrowed stream drops only the pointer; the caller's object stays alive.
  info.ReleaseBodyStream();
  EXPECT_EQ(info.BodyStream(), nullptr);
  EXPECT_FALSE(borrowedGone);
}

TEST(TNetHTTPResponseInfo, BorrowedStreamIsSentAndKept) {
  bool gone = false;
  TrackedStream borrowed("kept bytes", gone);
  // The position is moved to 4, yet all 10 bytes are sent, so sending starts from the stream's
  // beginning.
  borrowed.SetPosition(4);
  {
    Response response;
    response.info.SetBodyStream(&borrowed);
    EXPECT_EQ(response.Send(), kHead200 + "Content-Type: text/html\r\nContent-Length: 10\r\n" +
                                   kServer + "\r\nkept bytes");
  }
  EXPECT_FALSE(gone);
}

TEST(TNetHTTPResponseInfo, CookieLinesAndLineBreaksInValues) {
  Response response;
  response.info.ContentType = "text/plain\r\nX-Injected: 1";
  TNetServerCookie& cookie = response.info.ResponseCookies.NewServerCookie();
  cookie.CookieName = "s";
  cookie.CookieValue = "v\nX-Evil: 1";
  cookie.CookiePath = "/";
  response.info.CustomHeaders.Add("X-Custom: yes");
  // Each CR and each LF in a header value becomes a blank, so "\r\n" gives two blanks and no value
  // starts a new line. Custom headers come before Server; Set-Cookie comes after it, with ";
  // path=/".
  EXPECT_EQ(response.Send(), kHead200 +
                                 "Content-Type: text/plain  X-Injected: 1\r\n"
                                 "X-Custom: yes\r\n" +
                                 kServer + "Set-Cookie: s=v X-Evil: 1; path=/\r\n\r\n");
}

TEST(TNetHTTPResponseInfo, StreamBeyondFourGigabytesGetsItsWholeLength) {
  TNetHTTPResponseInfo info(nullptr);
  HugeStream huge;
  info.SetBodyStream(&huge);
  LoopbackPair pair;
  // The connection is attached after construction; the head is written to whatever
  // ClientConnection holds at send time.
  info.ClientConnection = &pair.Server;
  info.SendHeader();
  // The length stays 64-bit: 5368709120 is reported and written, not cut to 32 bits.
  EXPECT_EQ(info.ContentLength(), 5LL << 30);
  EXPECT_EQ(pair.CloseAndReceive(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
            "Content-Length: 5368709120\r\n" +
                kServer + "\r\n");
}

TEST(TNetHTTPResponseInfo, HandlerLengthAndLocationKept) {
  Response response;
  response.info.SetContentLength(5);
  response.info.BodyText = "abc";
  response.info.Location = "/elsewhere";
  // A length set by the handler is written as is, although the text is only 3 bytes. Location
  // follows Server.
  EXPECT_EQ(response.Send(), kHead200 + "Content-Type: text/html\r\nContent-Length: 5\r\n" +
                                 kServer + "Location: /elsewhere\r\n\r\nabc");
}

// OnBodySent hears how far a stream body went: all of it, the blocks
// before a failing read, or nothing when the head could not go out.
TEST(TNetHTTPResponseInfo, BodySentEventTellsHowFarTheStreamWent) {
  struct Case {
    const char* Name;
    std::int64_t FailAt;  // -1: never
    bool Closed;          // the connection is closed before the send
    std::int64_t Sent;
    bool Failed;
  };
  const std::int64_t size = 100000;
  // Two 32768-byte blocks pass before a read at 65536 fails. Closing before the send makes the
  // head fail, so nothing of the body goes out.
  for (const Case& c :
       {Case{"Whole", -1, false, size, false},
        Case{"ReadFailsAfterTwoBlocks", 65536, false, 65536, true},
        Case{"ReadFailsAtOnce", 0, false, 0, true}, Case{"HeadCannotGo", -1, true, 0, true}}) {
    SCOPED_TRACE(c.Name);
    Response response;
    response.info.SetBodyStream(std::make_unique<FailingStream>(
        std::string(static_cast<std::size_t>(size), 'b'), c.FailAt < 0 ? size + 1 : c.FailAt));
    int calls = 0;
    std::int64_t sent = -1;
    std::int64_t total = -1;
    bool failed = false;
    response.info.OnBodySent = [&](std::int64_t s, std::int64_t t, std::exception_ptr failure) {
      ++calls;
      sent = s;
      total = t;
      failed = failure != nullptr;
    };
    if (c.Closed) {
      response.pair.Server.CloseConnection();
    }
    if (c.Failed) {
      EXPECT_ANY_THROW(response.info.SendBody());
    } else {
      EXPECT_NO_THROW(response.info.SendBody());
    }
    // Exactly one event in every case, carrying the full size as total even when the send failed.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sent, c.Sent);
    EXPECT_EQ(total, size);
    EXPECT_EQ(failed, c.Failed);
    if (!c.Closed) {
      const std::string wire = response.pair.CloseAndReceive();
      // The bytes after the blank line that ends the head must match what the event reported as
      // sent.
      EXPECT_EQ(static_cast<std::int64_t>(wire.size() - wire.find("\r\n\r\n") - 4), c.Sent);
    }
  }
}

// A text body wins over the stream and is not a stream body: no event.
TEST(TNetHTTPResponseInfo, BodySentEventIsNotForTextBodies) {
  Response response;
  bool called = false;
  // A text body wins over the stream and does not count as a stream body, so OnBodySent is never
  // called.
  response.info.OnBodySent = [&](std::int64_t, std::int64_t, std::exception_ptr) { called = true; };
  response.info.BodyText = "text";
  response.info.SetBodyStream(std::make_unique<base::TStringStream>("stream"));
  EXPECT_TRUE(response.Send().ends_with("\r\n\r\ntext"));
  EXPECT_FALSE(called);
}

}  // namespace
