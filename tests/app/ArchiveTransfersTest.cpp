// Archive downloads as real clients make them, against the served queue:
// whole downloads, questions first, parts, resumes after a broken download,
// ranges the server cannot or will not serve, and the account of every
// transfer the window is given.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/JADinfo.h"
#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "http/TNetHTTPServer.h"
#include "tests/support/FakeView.h"
#include "tests/support/HttpReply.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using testsupport::HttpReply;
using testsupport::ParseReply;
using testsupport::RawClient;

constexpr std::size_t kBig = 8 * 1024 * 1024;  // A: far beyond the socket buffers
constexpr std::size_t kSmall = 3000;           // B and C

// Bytes from a fixed seed, so that every part of an archive is its own.
std::string ArchiveBytes(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

// The uploader's server host over a fake window, serving the suites A, B
// and C from a temporary folder.
class ThreeSuites {
 public:
  ThreeSuites() {
    std::setlocale(LC_ALL, "C");
    for (const std::string name : {"A", "B", "C"}) {
      Dir.Write(name + ".jar", ArchiveBytes(name[0], name == "A" ? kBig : kSmall));
      Dir.Write(name + ".jad", "MIDlet-Name: " + name + "\nMIDlet-Jar-URL: x/" + name + ".jar\n");
      Core.FileAdd(Archive(name));
    }
    Messages();
    Host.Start("127.0.0.1", 0);
  }

  std::string Archive(const std::string& name) const { return Dir.Path(name + ".jar"); }

  // A request with the given extra header lines; the answer as received.
  HttpReply Ask(const std::string& requestLine, const std::string& headers = "") {
    const std::string request = requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    return ParseReply(testsupport::Exchange(Host.Port(), request).Bytes);
  }
  // Sends the request, reads the head and at least bodyBytes more, and
  // resets the connection.
  void AskAndReset(const std::string& requestLine, std::size_t bodyBytes) {
    RawClient client(Host.Port());
    client.Send(requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    client.Read(400 + bodyBytes);  // the head is shorter than 400 bytes
    client.Reset();
  }
  // Waits until every connection has ended.
  bool Settled() {
    return testsupport::WaitUntil([this] { return Host.Server().PeerThreads.IsEmpty(); }, 10000);
  }
  // The queued suites' names, head first ("BC").
  std::string Queued() const {
    std::string names;
    for (const std::string& path : Core.QueueEntries()) {
      names += app::BareFileName(path).substr(0, 1);
    }
    return names;
  }
  // The log messages since the last call.
  std::vector<std::string> Messages() {
    Core.Dispatcher().Drain();
    std::vector<std::string> messages = View.Messages();
    View.LogLines.clear();
    return messages;
  }

  testsupport::TempDir Dir;
  testsupport::FakeView View;
  app::UploaderHost Host{View};
  app::Uploader& Core = Host.Core();
};

// One request of a client and what must come of it.
struct Step {
  std::string Request;  // the request line without its version
  std::string Range;    // the "Range" header's value; empty: none
  int Status;           // 0: the client resets after ResetAfter body bytes
  std::string Body;     // "A", "A[F,L]", "A[F,]", "jad:A" or ""
  std::string ContentRange;
  std::string Queue;  // the suites queued afterwards
  // The log messages it adds: {A} is A's archive path, {A.jad} its
  // descriptor's, * any text, ~ a number.
  std::vector<std::string> Log;
  std::size_t ResetAfter = 0;
};

std::string ExpectedBody(const std::string& spec) {
  if (spec.empty()) {
    return {};
  }
  if (spec.starts_with("jad:")) {
    const std::string name = spec.substr(4);
    return "MIDlet-Name: " + name + "\r\nMIDlet-Jar-URL: " + name + ".jar\r\n";
  }
  const std::string name = spec.substr(0, 1);
  const std::string bytes = ArchiveBytes(name[0], name == "A" ? kBig : kSmall);
  if (spec.size() == 1) {
    return bytes;
  }
  const std::size_t comma = spec.find(',');
  const std::size_t first = std::stoull(spec.substr(2, comma - 2));
  const std::string last = spec.substr(comma + 1, spec.size() - comma - 2);
  return bytes.substr(first, last.empty() ? std::string::npos : std::stoull(last) - first + 1);
}

std::regex LogPattern(const ThreeSuites& served, const std::string& pattern) {
  std::string regex;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '{') {
      const std::size_t close = pattern.find('}', i);
      const std::string key = pattern.substr(i + 1, close - i - 1);
      const std::string path = key.ends_with(".jad") ? served.Dir.Path(key) : served.Archive(key);
      for (char p : path) {
        regex += std::string(std::isalnum(static_cast<unsigned char>(p)) ? "" : "\\") + p;
      }
      i = close;
    } else if (c == '*') {
      regex += ".*";
    } else if (c == '~') {
      regex += "\\d+";
    } else {
      regex += std::string(std::isalnum(static_cast<unsigned char>(c)) ? "" : "\\") + c;
    }
  }
  return std::regex(regex);
}

struct Behaviour {
  const char* Name;
  std::vector<Step> Steps;
};

const std::vector<std::string> kTaken = {"Sending {A}", "Midlet removed"};

TEST(ArchiveTransfers, ClientBehavioursGetTheRightBytesAndLoseNoSuite) {
  const std::string size = std::to_string(kBig);
  const std::vector<Behaviour> table = {
      {"FullGet", {{"GET /test/A.jar", "", 200, "A", "", "BC", kTaken}}},
      {"HeadThenGet",
       {{"HEAD /test/A.jar", "", 200, "", "", "ABC", {}},
        {"GET /test/A.jar", "", 200, "A", "", "BC", kTaken}}},
      {"DescriptorThenRangesInThreeParts",
       {{"GET /test/getNextApp.jad", "", 200, "jad:A", "", "ABC", {"Sending {A.jad}"}},
        {"GET /test/A.jar", "bytes=0-999", 206, "A[0,999]", "bytes 0-999/" + size, "BC", kTaken},
        {"GET /test/A.jar",
         "bytes=1000-1999",
         206,
         "A[1000,1999]",
         "bytes 1000-1999/" + size,
         "BC",
         {"Sending {A} (bytes 1000-1999 of " + size + ")"}},
        {"GET /test/A.jar",
         "bytes=2000-",
         206,
         "A[2000,]",
         "bytes 2000-8388607/" + size,
         "BC",
         {"Sending {A} (bytes 2000-8388607 of " + size + ")"}}}},
      {"ResumeAfterAReset",
       {{"GET /test/A.jar",
         "",
         0,
         "",
         "",
         "ABC",
         {"Sending {A}", "Midlet removed",
          "Sending failed: {A} (Socket Error # ~ *, ~ of " + size + " bytes); queued again"},
         65536},
        {"GET /test/A.jar", "bytes=65536-", 206, "A[65536,]", "bytes 65536-8388607/" + size, "BC",
         kTaken}}},
      {"RangeOfAnUnknownNameIsIgnored",
       {{"GET /test/Z.jar", "bytes=0-9", 200, "A", "", "BC", kTaken},
        {"GET /test/Z.jar", "bytes=0-9", 200, "B", "", "C", {"Sending {B}", "Midlet removed"}}}},
      {"BadRangesAreIgnored",
       {{"GET /test/A.jar", "bytes=9-1", 200, "A", "", "BC", kTaken},
        {"GET /test/B.jar", "bytes=0-1,5-6", 200, "B", "", "C", {"Sending {B}", "Midlet removed"}},
        {"GET /test/C.jar",
         "lines=0-9",
         200,
         "C",
         "",
         "",
         {"Sending {C}", "Midlet removed", "Midlet list is empty!"}}}},
      {"UnsatisfiableRangesTakeNothing",
       {{"GET /test/A.jar", "bytes=" + size + "-", 416, "", "bytes */" + size, "ABC", {}},
        {"GET /test/A.jar", "bytes=-0", 416, "", "bytes */" + size, "ABC", {}},
        {"GET /test/A.jar", "", 200, "A", "", "BC", kTaken},
        {"GET /test/A.jar", "bytes=9000000-9000009", 416, "", "bytes */" + size, "BC", {}}}},
      {"SuffixOfTheHeadAndAQuestionAboutAPart",
       {{"HEAD /test/B.jar", "bytes=0-0", 200, "", "", "ABC", {}},
        {"GET /test/A.jar", "bytes=-100", 206, "A[8388508,]", "bytes 8388508-8388607/" + size, "BC",
         kTaken},
        {"HEAD /test/A.jar", "bytes=0-9", 206, "", "bytes 0-9/" + size, "BC", {}}}},
  };
  for (const Behaviour& behaviour : table) {
    SCOPED_TRACE(behaviour.Name);
    ThreeSuites served;
    for (std::size_t i = 0; i < behaviour.Steps.size(); ++i) {
      const Step& step = behaviour.Steps[i];
      SCOPED_TRACE(step.Request + " " + step.Range);
      if (step.Status == 0) {
        served.AskAndReset(step.Request, step.ResetAfter);
      } else {
        const HttpReply reply =
            served.Ask(step.Request, step.Range.empty() ? "" : "Range: " + step.Range + "\r\n");
        EXPECT_EQ(reply.Status, step.Status) << reply.Head;
        EXPECT_TRUE(reply.Body == ExpectedBody(step.Body))
            << reply.Body.size() << " bytes, not " << step.Body;
        EXPECT_EQ(reply.Header("Content-Range"), step.ContentRange);
        EXPECT_EQ(reply.Header("Accept-Ranges"), "");
        if (step.Request.starts_with("GET")) {
          EXPECT_EQ(reply.Header("Content-Length"), std::to_string(reply.Body.size()));
        }
      }
      ASSERT_TRUE(served.Settled());
      EXPECT_EQ(served.Queued(), step.Queue);
      const std::vector<std::string> messages = served.Messages();
      ASSERT_EQ(messages.size(), step.Log.size()) << testing::PrintToString(messages);
      for (std::size_t m = 0; m < messages.size(); ++m) {
        EXPECT_TRUE(std::regex_match(messages[m], LogPattern(served, step.Log[m])))
            << messages[m] << "\n  is not " << step.Log[m];
      }
    }
  }
}

// The window hears of a transfer when it starts, now and then while it goes
// (never once per block), and once when it ends, with who asked for it.
TEST(ArchiveTransfers, ACompleteTransferIsReportedAtMostTenTimesASecond) {
  ThreeSuites served;
  const auto start = std::chrono::system_clock::now();
  const auto began = std::chrono::steady_clock::now();
  {
    RawClient client(served.Host.Port());
    client.Send("GET /test/A.jar HTTP/1.1\r\nUser-Agent: Nokia6300/04.20\r\n\r\n");
    while (!client.ServerClosed() && !client.Read(1).empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));  // a slow link
    }
  }
  ASSERT_TRUE(served.Settled());
  const long long elapsed = testsupport::MillisecondsSince(began);
  served.Core.Dispatcher().Drain();

  ASSERT_FALSE(served.View.Transfers.empty());
  const std::vector<app::Transfer> updates =
      served.View.TransferUpdates(served.View.Transfers.front().Id);
  ASSERT_EQ(updates.size(), served.View.Transfers.size());  // one transfer
  EXPECT_GE(updates.size(), 3u);                            // start, progress, end
  EXPECT_LE(static_cast<long long>(updates.size()), elapsed / 100 + 3) << elapsed << " ms";
  std::int64_t before = -1;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    const app::Transfer& update = updates[i];
    EXPECT_EQ(update.ArchivePath, served.Archive("A"));
    EXPECT_EQ(update.ClientAddress, "127.0.0.1");
    EXPECT_EQ(update.UserAgent, "Nokia6300/04.20");
    EXPECT_EQ(update.FirstByte, 0);
    EXPECT_EQ(update.BytesTotal, static_cast<std::int64_t>(kBig));
    EXPECT_GE(update.Started, start - std::chrono::seconds(1));
    EXPECT_GE(update.BytesSent, before);
    before = update.BytesSent;
    const bool last = i + 1 == updates.size();
    EXPECT_EQ(update.Outcome,
              last ? app::TransferOutcome::Complete : app::TransferOutcome::Sending);
  }
  EXPECT_EQ(updates.front().BytesSent, 0);
  EXPECT_EQ(updates.back().BytesSent, static_cast<std::int64_t>(kBig));
  EXPECT_EQ(served.Messages(),
            (std::vector<std::string>{"Sending " + served.Archive("A"), "Midlet removed"}));
}

// A send the client breaks off has failed; one the server's stop cuts off
// was cancelled. Either way the suite is back at the head and the log says
// how far it got.
TEST(ArchiveTransfers, ABrokenOrStoppedSendGivesTheSuiteBack) {
  struct Case {
    const char* Name;
    bool Stop;
    app::TransferOutcome Outcome;
    std::string Line;
  };
  for (const Case& c :
       {Case{"ClientResets", false, app::TransferOutcome::Failed,
             "Sending failed: {A} (Socket Error # ~ *, ~ of 8388608 bytes); queued again"},
        Case{"ServerStops", true, app::TransferOutcome::Cancelled,
             "Sending cancelled: {A} (the server stopped, ~ of 8388608 bytes); queued again"}}) {
    SCOPED_TRACE(c.Name);
    ThreeSuites served;
    {
      RawClient client(served.Host.Port());
      client.Send("GET /test/A.jar HTTP/1.1\r\n\r\n");
      client.Read(65536);
      if (c.Stop) {
        served.Host.Stop();  // the client still holds the connection, reading nothing
      } else {
        client.Reset();
        ASSERT_TRUE(served.Settled());
      }
    }
    EXPECT_EQ(served.Queued(), "ABC");
    const std::vector<std::string> messages = served.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(std::regex_match(messages.back(), LogPattern(served, c.Line))) << messages.back();
    const app::Transfer& last = served.View.Transfers.back();
    EXPECT_EQ(last.Outcome, c.Outcome);
    EXPECT_TRUE(last.QueuedAgain);
    EXPECT_GE(last.BytesSent, 0);
    EXPECT_LT(last.BytesSent, static_cast<std::int64_t>(kBig));
    EXPECT_FALSE(last.Reason.empty());
    EXPECT_EQ(served.View.Rows().front().substr(0, 2), "A|");
  }
}

}  // namespace
