// The server settings of the window-less program, on a real host: what a
// request on an empty queue gets, when the queue counts as empty and idle,
// and the report of each descriptor sent.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "app/DownloadHandler.h"
#include "app/EmptyQueueAnswer.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/HostedUploader.h"
#include "tests/support/RawClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using testsupport::HostedUploader;
using testsupport::HttpReply;
using testsupport::RawClient;

HttpReply Ask(int port, const std::string& method, const std::string& path) {
  RawClient client(port);
  client.Send(method + " " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
  return testsupport::ParseReply(client.Read());
}

TEST(ServingChoices, EmptyQueueAnswerNamesAreTheOptionValues) {
  EXPECT_EQ(app::ParseEmptyQueueAnswer("error"), app::EmptyQueueAnswer::Error);
  EXPECT_EQ(app::ParseEmptyQueueAnswer("not-found"), app::EmptyQueueAnswer::NotFound);
  EXPECT_EQ(app::ParseEmptyQueueAnswer("wait"), app::EmptyQueueAnswer::Wait);
  for (const char* other : {"", "Error", "404", "not_found", "wait "}) {
    EXPECT_EQ(app::ParseEmptyQueueAnswer(other), std::nullopt) << other;
  }
}

// Each answer for descriptor and archive paths, GET and HEAD alike, with
// no log line and nothing else changed; a queued suite is served as always.
TEST(ServingChoices, AnEmptyQueueGetsTheChosenAnswer) {
  std::setlocale(LC_ALL, "C");
  struct Case {
    const char* Name;
    std::optional<app::EmptyQueueAnswer> Answer;  // none: left at its default
    int Status;
    std::string Body;
    std::string RetryAfter;
  };
  const std::string listError = "List index out of bounds (0)";
  const std::string noSuite = "No MIDlet suite is queued";
  for (const Case& c : {Case{"Default", std::nullopt, 500, listError, ""},
                        Case{"Error", app::EmptyQueueAnswer::Error, 500, listError, ""},
                        Case{"NotFound", app::EmptyQueueAnswer::NotFound, 404, noSuite, ""},
                        Case{"Wait", app::EmptyQueueAnswer::Wait, 503, noSuite, "10"}}) {
    SCOPED_TRACE(c.Name);
    HostedUploader served(0);
    if (c.Answer) {
      served.Host.Downloads().SetWhenEmpty(*c.Answer);
    }
    for (const char* method : {"GET", "HEAD"}) {
      for (const char* path : {"/test/getNextApp.jad", "/test/Game.jar"}) {
        SCOPED_TRACE(std::string(method) + " " + path);
        const HttpReply reply = Ask(served.Port(), method, path);
        EXPECT_EQ(reply.Status, c.Status);
        EXPECT_EQ(reply.Body, c.Body);
        EXPECT_EQ(reply.Header("Retry-After"), c.RetryAfter);
        if (c.Status != 500) {
          EXPECT_EQ(reply.Header("Content-Type"), "text/plain");
        }
      }
    }
    served.Drain();
    EXPECT_TRUE(served.View.LogLines.empty());

    served.Dir.Write("Game.jar", "archive");
    served.Dir.Write("Game.jad", "MIDlet-Name: Game\nMIDlet-Jar-URL: Game.jar\n");
    served.Core.FileAdd(served.Dir.Path("Game.jar"));
    EXPECT_EQ(testsupport::HttpGet(served.Port(), "/test/getNextApp.jad").Status, 200);
    EXPECT_EQ(testsupport::HttpGet(served.Port(), "/test/Game.jar").Body, "archive");
  }
}

// Empty and idle only once no archive is on its way: a send under way
// keeps it busy, and a send that broke off put its suite back.
TEST(ServingChoices, TheQueueIsEmptyAndIdleOnlyWhenNoArchiveIsUnderWay) {
  constexpr std::size_t kBig = 16 * 1024 * 1024;
  HostedUploader served(1, [](int) { return std::string(kBig, 'j'); });
  app::DownloadHandler& downloads = served.Host.Downloads();
  EXPECT_FALSE(downloads.QueueEmptyAndIdle());
  {
    RawClient stalled(served.Port());
    stalled.Send(testsupport::GetRequest("/test/S0.jar"));
    stalled.Read(65536);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return served.Core.QueueCount() == 0; }));
    // Taken off the queue, but its archive is still being sent.
    EXPECT_FALSE(downloads.QueueEmptyAndIdle());
    stalled.Reset();
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return served.Connections() == 0; }));
  EXPECT_EQ(served.Core.QueueCount(), 1u);  // the broken send gave it back
  EXPECT_FALSE(downloads.QueueEmptyAndIdle());

  EXPECT_EQ(testsupport::HttpGet(served.Port(), "/test/S0.jar").Body.size(), kBig);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return downloads.QueueEmptyAndIdle(); }));
}

// Followed descriptors go out with the same bytes, and each sending is
// reported with its client and size.
TEST(ServingChoices, ASentDescriptorIsReportedWithItsClientAndSize) {
  HostedUploader served(1);
  std::vector<app::DescriptorTransfer> sent;
  std::mutex lock;
  served.Host.Downloads().OnDescriptorSent = [&](const app::DescriptorTransfer& transfer) {
    std::lock_guard hold(lock);
    sent.push_back(transfer);
  };
  const HttpReply reply = testsupport::HttpGet(served.Port(), "/test/getNextApp.jad");
  EXPECT_EQ(reply.Status, 200);
  EXPECT_EQ(reply.Body, served.ServedDescriptor(0));
  EXPECT_TRUE(testsupport::Whole(reply));
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    std::lock_guard hold(lock);
    return sent.size() == 1;
  }));
  std::lock_guard hold(lock);
  EXPECT_EQ(sent[0].DescriptorPath, served.DescriptorPath(0));
  EXPECT_EQ(sent[0].ClientAddress, "127.0.0.1");
  EXPECT_EQ(sent[0].UserAgent, "Handset");
  EXPECT_EQ(sent[0].BytesTotal, static_cast<std::int64_t>(reply.Body.size()));
  EXPECT_EQ(sent[0].BytesSent, sent[0].BytesTotal);
  EXPECT_TRUE(sent[0].Failure.empty());
}

// Following descriptors changes nothing a client sees, for an empty
// descriptor (answered with the server's fallback page) too.
TEST(ServingChoices, AFollowedDescriptorGetsTheSameAnswer) {
  for (const std::string& descriptor : {std::string("MIDlet-Name: S0\n"), std::string()}) {
    SCOPED_TRACE(descriptor);
    std::vector<std::string> answers;
    for (const bool followed : {false, true}) {
      HostedUploader served(1);
      served.Dir.Write("S0.jad", descriptor);
      if (followed) {
        served.Host.Downloads().OnDescriptorSent = [](const app::DescriptorTransfer&) {};
      }
      answers.push_back(
          testsupport::Exchange(served.Port(), testsupport::GetRequest("/test/getNextApp.jad"))
              .Bytes);
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[0].rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answers[0];
  }
}

}  // namespace
