// The uploader's server against hostile and broken clients: malformed and
// oversized requests, requests cut off anywhere, resets in the middle of an
// archive, half-closed and pipelining clients, endless bodies. Each is
// answered or closed as the server documents, and the server goes on
// serving everyone else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/ServerSettings.h"
#include "base/TStream.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/HostedUploader.h"
#include "tests/support/ProcessStats.h"
#include "tests/support/RawClient.h"
#include "tests/support/Sanitized.h"
#include "tests/support/WaitUntil.h"

namespace {

using testsupport::Exchange;
using testsupport::GetRequest;
using testsupport::HostedUploader;
using testsupport::HttpReply;
using testsupport::Measure;
using testsupport::Outcome;
using testsupport::ParseReply;
using testsupport::RawClient;
using testsupport::Scaled;
using testsupport::WaitUntil;
using testsupport::Whole;

constexpr const char* kNextApp = "/test/getNextApp.jad";

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += line + "\r\n";
  }
  return text;
}

// A request line of exactly length bytes (without its terminator) asking
// for a descriptor.
std::string RequestLineOf(std::size_t length) {
  const std::string head = "GET /";
  const std::string tail = ".jad HTTP/1.1";
  return head + std::string(length - head.size() - tail.size(), 'p') + tail;
}

// Bytes from a fixed seed; none is an LF when noLineEnd.
std::string Garbage(unsigned seed, std::size_t size, bool noLineEnd) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xFF);
    if (noLineEnd && c == '\n') {
      c = '\x01';
    }
  }
  return bytes;
}

// The descriptor of the head suite, answered whole.
bool DescriptorAnswer(HostedUploader& host, const HttpReply& reply) {
  return reply.Status == 200 && Whole(reply) && reply.Body == host.ServedDescriptor(0);
}

std::multiset<std::string> Counted(const std::vector<std::pair<std::string, int>>& counts) {
  std::multiset<std::string> items;
  for (const auto& [item, count] : counts) {
    for (int i = 0; i < count; ++i) {
      items.insert(item);
    }
  }
  return items;
}

bool StillServing(HostedUploader& host) {
  return DescriptorAnswer(host,
                          ParseReply(Exchange(host.ConnectPort(), GetRequest(kNextApp)).Bytes));
}

struct FaultCase {
  const char* Name;
  std::string Bytes;
  int Status;                       // 0: closed without a response
  std::vector<std::string> Errors;  // what the connection thread reported
  bool HalfClose = false;           // the client shuts down its sending side after the bytes
};

std::vector<FaultCase> FaultCases() {
  const std::string get = "GET /a.jad HTTP/1.1\r\n";
  const std::string post = "POST /a.jad HTTP/1.1\r\n";
  const std::vector<std::string> none;
  const std::vector<std::string> tooLarge{"ENetHTTPRequestTooLarge"};
  const std::vector<std::string> lineTooLong{"ENetReadLnMaxLineLengthExceeded"};
  return {
      // Line and header limits.
      {"RequestLineOf16384BytesWithBareLf", RequestLineOf(16384) + "\n\n", 200, none},
      {"RequestLineOf16385Bytes", RequestLineOf(16385) + "\r\n\r\n", 0, lineTooLong},
      {"HeaderLineOf16385Bytes", get + "X-Long: " + std::string(16385 - 8, 'h') + "\r\n\r\n", 0,
       lineTooLong},
      {"LineWithoutEndPastTheLimit", Garbage(7, 20000, true), 0, lineTooLong},
      {"ThousandHeaderLines", get + Lines(1000, "X-Line: y") + "\r\n", 200, none},
      {"ThousandAndOneHeaderLines", get + Lines(1001, "X-Line: y") + "\r\n", 0, tooLarge},
      {"TenThousandHeaderLines", get + Lines(10000, "X-Line: y") + "\r\n", 0, tooLarge},
      {"HeaderBlockOver64KiB", get + Lines(70, "X-Wide: " + std::string(1000, 'w')) + "\r\n", 0,
       tooLarge},
      // Credentials.
      {"Base64OfUnevenLength",
       get + "Authorization: Basic dXNlcjpwYXNzA\r\n\r\n",
       0,
       {"ENetException"}},
      {"Base64WithForeignCharacters",
       get + std::string("Authorization: Basic d*N!\0j\xff\x80wYXN\r\n\r\n", 37), 200, none},
      {"Base64Empty", get + "Authorization: Basic\r\n\r\n", 200, none},
      {"AuthorizationSchemeNotBasic",
       get + "Authorization: Negotiate abc\r\n\r\n",
       0,
       {"ENetHTTPUnsupportedAuthorisationScheme"}},
      // Methods and odd bytes in the request line.
      {"UnknownMethod", "BREW /pot.jad HTTP/1.1\r\n\r\n", 0, none},
      {"NulInMethod", std::string("G\0T /a.jad HTTP/1.1\r\n\r\n", 23), 0, none},
      {"NulInPath", std::string("GET /a\0b.jad HTTP/1.1\r\n\r\n", 25), 200, none},
      {"HighBytesInPath", "GET /\x80\xfe\xff.jad HTTP/1.1\r\n\r\n", 200, none},
      {"NulAndHighBytesInVersion", std::string("GET /a.jad HT\0TP/\xff\r\n\r\n", 22), 200, none},
      {"EncodedNulAndHighBytesInPath", "GET /%00%ff%zz.jad HTTP/1.1\r\n\r\n", 200, none},
      {"CarriageReturnsInsideTheLine", "GET /a\r.jad HTTP/1.1\r\r\n\r\n", 200, none},
      {"NoBlankInTheLine", "\x01\x02\x03\r\n\r\n", 0, {"ENetHTTPErrorParsingCommand"}},
      {"AbsoluteTargetWithHugePort", "GET http://h:99999999999999999999/a.jad HTTP/1.1\r\n\r\n",
       200, none},
      // Header fields that do not parse.
      {"CookieGarbage", get + "Cookie: =;;\xff=\x01; a; =b;;c=\"\r\n\r\n", 200, none},
      {"DateGarbage",
       get + "If-Modified-Since: 99 Foo 99999 99:99:99 GMT\r\nDate: \xff\r\nExpires: -1x\r\n\r\n",
       200, none},
      {"NumbersTooLargeForTheirFields",
       get + "Range: bytes=99999999999999999999-18446744073709551616\r\nExpires: 2147483647\r\n"
             "Last-Modified: Thu, 31 Dec 99999 23:59:59 GMT\r\nDate: Fri, 31 Dec 1600 25:61:61 "
             "GMT\r\n\r\n",
       200, none},
      {"HeadersWithoutNamesOrColons", get + ":\r\nno colon\r\n \r\n: x\r\n\r\n", 200, none},
      // Content-Length values.
      {"ContentLengthNotANumberOnGet", get + "Content-Length: ten\r\n\r\n", 200, none},
      {"ContentLengthNotANumberOnPostReadsToTheClientsEnd",
       post + "Content-Length: ten\r\n\r\nbody bytes", 200, none, true},
      {"ContentLengthNegative", post + "Content-Length: -5\r\n\r\n", 200, none},
      {"ContentLengthHuge", post + "Content-Length: 99999999999999999999\r\n\r\n", 0, tooLarge},
      {"ContentLengthOneAboveTheBodyLimit", post + "Content-Length: 67108865\r\n\r\n", 0, tooLarge},
      {"ContentLengthRepeatedTheFirstCounts",
       post + "Content-Length: 3\r\nContent-Length: 500\r\n\r\nabc", 200, none},
      {"ContentLengthFoldedIsNotANumber", post + "Content-Length: 3\r\n 4\r\n\r\nabcd", 200, none,
       true},
      {"ContentLengthOfBodyNeverSent",
       post + "Content-Length: 10\r\n\r\nabc",
       0,
       {"ENetConnClosedGracefully"},
       true},
      // Binary garbage.
      {"BinaryGarbageWithLineEnds1", Garbage(1, 4096, false), 0, none, true},
      {"BinaryGarbageWithLineEnds2", Garbage(2, 4096, false), 0, none, true},
      {"BinaryGarbageWithLineEnds3", Garbage(3, 65536, false), 0, none, true},
  };
}

TEST(Faults, MalformedRequestsAreAnsweredOrClosedAsDocumentedAndServingGoesOn) {
  HostedUploader host(1);
  for (const FaultCase& c : FaultCases()) {
    SCOPED_TRACE(c.Name);
    const Outcome outcome = Exchange(host.ConnectPort(), c.Bytes, c.HalfClose);
    EXPECT_TRUE(outcome.Closed);
    if (c.Status == 0) {
      EXPECT_EQ(outcome.Bytes, "");
    } else {
      const HttpReply reply = ParseReply(outcome.Bytes);
      EXPECT_EQ(reply.Status, c.Status);
      EXPECT_TRUE(Whole(reply));
      EXPECT_EQ(reply.Body, host.ServedDescriptor(0));
    }
    EXPECT_EQ(host.TakeErrors(), c.Errors);
    EXPECT_TRUE(StillServing(host));
  }
  EXPECT_EQ(host.Core.QueueCount(), 1u);
}

// The client closes its sending side after every prefix of a request: only
// the whole request is answered. A cut inside the request line leaves a line
// without a blank; a cut anywhere in the header block leaves a block that
// never ended.
TEST(Faults, EveryPrefixOfARequestFollowedByEndOfInputIsAnsweredWholeOrClosed) {
  HostedUploader host(1);
  const std::string request = GetRequest(kNextApp);
  std::set<std::string> errors;
  for (std::size_t length = 0; length <= request.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string prefix = request.substr(0, length);
    const bool answered = length == request.size();
    const Outcome outcome = Exchange(host.ConnectPort(), prefix, true);
    EXPECT_TRUE(outcome.Closed);
    if (answered) {
      EXPECT_TRUE(DescriptorAnswer(host, ParseReply(outcome.Bytes))) << outcome.Bytes;
    } else {
      EXPECT_EQ(outcome.Bytes, "");
    }
    for (const std::string& error : host.TakeErrors()) {
      errors.insert(error);
    }
  }
  EXPECT_EQ(errors,
            (std::set<std::string>{"ENetConnClosedGracefully", "ENetHTTPErrorParsingCommand"}));
  EXPECT_TRUE(StillServing(host));
}

// A reset anywhere before the archive's last byte has gone gives the suite
// back to the head of the queue, with a log line that says how far it got;
// a reset after the last byte has gone changes nothing (the send had
// completed). Either way nothing holds the archive afterwards.
TEST(Faults, ResetDuringAnArchiveGivesTheSuiteBackAndReleasesTheFile) {
  // Far larger than the loopback's socket buffers, so that the server is
  // still sending when the reset comes.
  constexpr std::size_t size = 24 * 1024 * 1024;
  HostedUploader host(2, [](int suite) {
    return std::string(suite == 0 ? size : 1000, static_cast<char>('a' + suite));
  });
  const std::string big = host.ArchivePath(0);
  const std::string head = "HTTP/1.1 200 OK\r\n";
  const std::regex failed(
      "Sending failed: " + big +
      R"( \(Socket Error # \d+ [^()]+, (\d+) of 25165824 bytes\); queued again)");

  for (std::size_t resetAfter : {std::size_t{0}, std::size_t{64 * 1024}, std::size_t{4 << 20}}) {
    SCOPED_TRACE(resetAfter);
    host.View.LogLines.clear();
    RawClient client(host.ConnectPort());
    client.Send(GetRequest("/apps/S0.jar"));
    ASSERT_EQ(client.Read(head.size() + resetAfter).rfind(head, 0), 0u);
    client.Reset();
    ASSERT_TRUE(WaitUntil([&] { return host.Connections() == 0; }, 10000));

    EXPECT_EQ(host.Core.QueueEntries(), (std::vector<std::string>{big, host.ArchivePath(1)}));
    host.Drain();
    std::smatch match;
    const std::string last = host.View.Messages().back();
    ASSERT_TRUE(std::regex_match(last, match, failed)) << last;
    EXPECT_LT(std::stoull(match[1]), size);
    EXPECT_NO_THROW(base::TFileStream(big, base::FileShare::DenyAll));
  }
  // A send into a reset connection ends it with a socket error, if at all.
  for (const std::string& error : host.TakeErrors()) {
    EXPECT_EQ(error, "ENetSocketError");
  }

  // Reset as soon as the last byte has arrived: the server had handed every
  // byte over, so the download counts and the suite stays removed.
  host.View.LogLines.clear();
  {
    RawClient client(host.ConnectPort());
    client.Send(GetRequest("/apps/S0.jar"));
    std::string received = client.Read(1);
    while (received.find("\r\n\r\n") == std::string::npos && !client.ServerClosed()) {
      received += client.Read(1);
    }
    const std::size_t whole = received.find("\r\n\r\n") + 4 + size;
    if (received.size() < whole) {
      received += client.Read(whole - received.size());
    }
    ASSERT_EQ(received.size(), whole);
    client.Reset();
  }
  ASSERT_TRUE(WaitUntil([&] { return host.Connections() == 0; }, 10000));
  EXPECT_EQ(host.Core.QueueEntries(), std::vector<std::string>{host.ArchivePath(1)});
  EXPECT_EQ(host.LogLinesEndingWith("queued again"), 0);
  EXPECT_NO_THROW(base::TFileStream(big, base::FileShare::DenyAll));
  host.TakeErrors();

  // The next handset gets the next suite whole.
  const HttpReply next = ParseReply(Exchange(host.ConnectPort(), GetRequest("/apps/S1.jar")).Bytes);
  EXPECT_EQ(next.Status, 200);
  EXPECT_TRUE(Whole(next));
  EXPECT_EQ(next.Body, host.ArchiveBytesOf(1));
}

TEST(Faults, ClientThatShutsDownItsSendingSideStillGetsTheWholeResponse) {
  const std::string big(4 * 1024 * 1024, 'z');
  HostedUploader host(2, [&big](int suite) { return suite == 0 ? big : std::string("second"); });
  const std::string descriptor = host.ServedDescriptor(0);
  const std::string post = "POST /test/getNextApp.jad HTTP/1.1\r\n";
  struct Half {
    const char* Name;
    std::string Request;
    std::string Body;  // the answer's
    bool InPieces;     // two sends and the end of input, each after a pause
  };
  for (const Half& half : {
           Half{"DescriptorGet", GetRequest(kNextApp), descriptor, false},
           Half{"DescriptorGetInPieces", GetRequest(kNextApp), descriptor, true},
           Half{"PostWithLengthInPieces", post + "Content-Length: 5\r\n\r\nhello", descriptor,
                true},
           Half{"PostWithoutLengthInPieces", post + "\r\nhello", descriptor, true},
           Half{"BigArchiveInPieces", GetRequest("/apps/S0.jar"), big, true},
           Half{"SmallArchive", GetRequest("/apps/S1.jar"), "second", false},
       }) {
    SCOPED_TRACE(half.Name);
    RawClient client(host.ConnectPort());
    if (half.InPieces) {
      client.Send(half.Request.substr(0, 20));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      client.Send(half.Request.substr(20));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
      client.Send(half.Request);
    }
    client.ShutdownWrite();
    const HttpReply reply = ParseReply(client.Read());
    EXPECT_TRUE(client.ServerClosed());
    EXPECT_EQ(reply.Status, 200);
    EXPECT_TRUE(Whole(reply));
    EXPECT_TRUE(reply.Body == half.Body) << reply.Body.size() << " bytes";
  }
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>{});
}

TEST(Faults, SecondPipelinedRequestGetsNoResponse) {
  HostedUploader host(3);
  {
    const Outcome outcome =
        Exchange(host.ConnectPort(), GetRequest(kNextApp) + GetRequest(kNextApp));
    const HttpReply reply = ParseReply(outcome.Bytes);
    EXPECT_TRUE(outcome.Closed);
    EXPECT_TRUE(DescriptorAnswer(host, reply));  // whole, and nothing after it
  }
  {
    const Outcome outcome =
        Exchange(host.ConnectPort(), GetRequest("/apps/a.jar") + GetRequest("/apps/b.jar"));
    const HttpReply reply = ParseReply(outcome.Bytes);
    EXPECT_TRUE(outcome.Closed);
    EXPECT_TRUE(Whole(reply));
    EXPECT_EQ(reply.Body, host.ArchiveBytesOf(0));
  }
  // Only the first archive request took a suite.
  EXPECT_EQ(host.Core.QueueCount(), 2u);
  EXPECT_EQ(host.LogLinesEndingWith(" - Midlet removed"), 1);
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>{});
}

// A POST without a length reads until the client's end of input, but never
// more than the body limit: an endless body is cut off there.
TEST(Faults, PostWithoutLengthStreamingAGigabyteIsClosedAtTheBodyLimit) {
  HostedUploader host(1);
  const std::int64_t limit = host.Server().RequestLimits.MaxBodySize;
  ASSERT_EQ(limit, app::kMaxRequestBody);
  testsupport::ResetPeakRss();
  const long peakBefore = Measure().PeakRssKiB;

  const testsupport::StreamedBody body = testsupport::StreamBodyUntilClosed(
      host.ConnectPort(), "POST /test/getNextApp.jad HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      std::int64_t{1} << 30);
  const std::int64_t sent = body.Sent;
  EXPECT_EQ(body.Answer, "");
  std::printf("[ measured ] body bytes sent before the server closed: %lld (limit %lld)\n",
              static_cast<long long>(sent), static_cast<long long>(limit));
  std::printf("[ measured ] peak resident memory growth for one such body: %ld KiB\n",
              Measure().PeakRssKiB - peakBefore);
  EXPECT_GT(sent, limit);                     // the server took the whole limit
  EXPECT_LT(sent, limit + 64 * 1024 * 1024);  // ... and not much more than socket buffers
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>{"ENetHTTPRequestTooLarge"});
  EXPECT_TRUE(StillServing(host));

  // A body of exactly the limit, with its length, is read and answered.
  const std::string whole(static_cast<std::size_t>(limit), 'b');
  testsupport::ResetPeakRss();
  const long peakBeforeWhole = Measure().PeakRssKiB;
  RawClient client(host.ConnectPort());
  client.Send("POST /test/getNextApp.jad HTTP/1.1\r\nContent-Length: " + std::to_string(limit) +
              "\r\n\r\n");
  client.Send(whole);
  EXPECT_TRUE(DescriptorAnswer(host, ParseReply(client.Read())));
  std::printf("[ measured ] peak resident memory growth for a body at the limit: %ld KiB\n",
              Measure().PeakRssKiB - peakBeforeWhole);
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>{});
}

// Bodies are read past, not kept: clients that each send a body just under
// the limit and hold back its last byte make the server hold next to
// nothing of them.
TEST(Faults, BodiesHeldBackJustUnderTheLimitCostNoMemory) {
  HostedUploader host(1);
  const std::int64_t limit = host.Server().RequestLimits.MaxBodySize;
  const std::string body(static_cast<std::size_t>(limit - 1), 'b');
  constexpr int kClients = 4;
  std::vector<std::unique_ptr<RawClient>> clients;
  const testsupport::ProcessStats before = Measure();
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawClient>(host.ConnectPort()));
    clients.back()->Send("POST /test/getNextApp.jad HTTP/1.1\r\nContent-Length: " +
                         std::to_string(limit) + "\r\n\r\n" + body);
  }
  ASSERT_TRUE(WaitUntil([&] { return host.Connections() == kClients; }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the bodies have arrived
  const testsupport::ProcessStats held = Measure();
  std::printf("[ measured ] resident growth with %d bodies of %lld bytes held back: %ld KiB\n",
              kClients, static_cast<long long>(limit - 1), held.RssKiB - before.RssKiB);
  if (!testsupport::kSanitized) {
    EXPECT_LT(held.RssKiB - before.RssKiB, 4L * 1024);  // each body held would be over 1 MiB
  }
  for (auto& client : clients) {
    client->Send("b");
    EXPECT_TRUE(DescriptorAnswer(host, ParseReply(client->Read())));
  }
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>{});
}

// What one connection can make the process hold: a line of 16 KiB, a header
// block of 1000 lines or 64 KiB, a body of 1 MiB (read past, not kept). Many
// clients at the limits at once, while others are served.
TEST(Faults, RequestLimitsHoldWithManyClientsAtThemAtOnce) {
  HostedUploader host(1);
  const std::int64_t limit = host.Server().RequestLimits.MaxBodySize;
  const int each = Scaled(8, 4);
  const int bodies = Scaled(3, 1);
  testsupport::ResetPeakRss();
  const testsupport::ProcessStats before = Measure();

  std::atomic<int> wrong{0};
  std::atomic<int> served{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  auto expect = [&](const std::string& bytes, int status) {
    const Outcome outcome = Exchange(host.ConnectPort(), bytes);
    const bool right = status == 0 ? outcome.Bytes.empty() && outcome.Closed
                                   : DescriptorAnswer(host, ParseReply(outcome.Bytes));
    wrong += right ? 0 : 1;
  };
  const std::string get = "GET /a.jad HTTP/1.1\r\n";
  for (int i = 0; i < each; ++i) {
    threads.emplace_back(expect, get + Lines(1000, "X-Line: " + std::string(55, 'v')) + "\r\n",
                         200);
    threads.emplace_back(expect, get + Lines(1001, "X-Line: y") + "\r\n", 0);
    threads.emplace_back(expect, get + Lines(70, "X-Wide: " + std::string(1000, 'w')) + "\r\n", 0);
    threads.emplace_back(expect, RequestLineOf(16385) + "\r\n\r\n", 0);
  }
  for (int i = 0; i < bodies; ++i) {
    threads.emplace_back([&] {
      const testsupport::StreamedBody body = testsupport::StreamBodyUntilClosed(
          host.ConnectPort(), "POST /a.jad HTTP/1.1\r\n\r\n", std::int64_t{1} << 30);
      const bool right =
          body.Sent > limit && body.Sent < limit + 64 * 1024 * 1024 && body.Answer.empty();
      wrong += right ? 0 : 1;
    });
  }
  std::thread others([&] {
    while (!done) {
      served += StillServing(host) ? 1 : 0;
    }
  });
  for (std::thread& thread : threads) {
    thread.join();
  }
  done = true;
  others.join();
  const testsupport::ProcessStats after = Measure();

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(served.load(), 0);
  std::printf("[ measured ] peak resident growth, %d clients at the limits: %ld KiB\n",
              4 * each + bodies, after.PeakRssKiB - before.RssKiB);
  if (!testsupport::kSanitized) {
    // A body is held while it is read; its buffer grows by doubling, and the
    // allocator keeps some of the smaller blocks it outgrew.
    EXPECT_LT(after.PeakRssKiB - before.RssKiB, bodies * 256L * 1024 + 32L * 1024);
  }
  const std::vector<std::string> errors = host.TakeErrors();
  EXPECT_EQ(std::multiset<std::string>(errors.begin(), errors.end()),
            Counted({{"ENetHTTPRequestTooLarge", 2 * each + bodies},
                     {"ENetReadLnMaxLineLengthExceeded", each}}));
  EXPECT_TRUE(StillServing(host));
}

}  // namespace
