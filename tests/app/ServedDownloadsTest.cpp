// The download handler behind the real HTTP server, many handsets at once.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "http/TNetHTTPServer.h"
#include "tests/support/FakeView.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/HttpReply.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

// The uploader's server host over a fake window, with suites queued from a
// temporary folder.
class ServedDownloads : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C"); }

  // Queues suite <name> whose archive holds the bytes.
  void Queue(const std::string& name, const std::string& archiveBytes) {
    dir.Write(name + ".jar", archiveBytes);
    dir.Write(name + ".jad", "MIDlet-Name: " + name + "\n");
    core.FileAdd(dir.Path(name + ".jar"));
  }

  testsupport::TempDir dir;
  testsupport::FakeView view;
  app::UploaderHost host{view};
  app::Uploader& core = host.Core();
};

TEST_F(ServedDownloads, ConcurrentHandsetsGetEachSuiteExactlyOnce) {
  constexpr int kSuites = 32;
  std::map<std::string, int> suiteOf;  // archive bytes -> suite number
  for (int i = 0; i < kSuites; ++i) {
    std::string name = "S" + std::to_string(i);
    std::string bytes = "archive " + name + std::string(static_cast<std::size_t>(i) * 997, 'x');
    suiteOf[bytes] = i;
    Queue(name, bytes);
  }

  host.Start("127.0.0.1", 0);
  const int port = host.Port();

  std::mutex guard;
  std::map<int, int> served;  // suite -> times served
  std::atomic<int> refused{0};
  std::atomic<int> broken{0};
  std::vector<std::thread> handsets;
  for (int i = 0; i < kSuites + 8; ++i) {  // more handsets than suites
    handsets.emplace_back([&] {
      testsupport::HttpReply reply = testsupport::HttpGet(port, "/test/any.jar");
      std::lock_guard hold(guard);
      if (reply.Status == 200 && suiteOf.count(reply.Body) != 0 &&
          reply.Header("Content-Length") == std::to_string(reply.Body.size())) {
        ++served[suiteOf[reply.Body]];
      } else if (reply.Status == 500 && reply.Body == "List index out of bounds (0)") {
        ++refused;
      } else {
        ++broken;
      }
    });
  }
  for (std::thread& handset : handsets) {
    handset.join();
  }
  host.Stop();

  EXPECT_EQ(broken.load(), 0);
  EXPECT_EQ(refused.load(), 8);
  ASSERT_EQ(served.size(), static_cast<std::size_t>(kSuites));
  for (const auto& [suite, times] : served) {
    EXPECT_EQ(times, 1) << "suite " << suite;
  }
  core.Dispatcher().Drain();
  EXPECT_EQ(view.RowCount, 2);
  int removed = 0;
  int emptied = 0;
  for (const std::string& line : view.LogLines) {
    removed += line.ends_with(" - Midlet removed") ? 1 : 0;
    emptied += line.ends_with(" - Midlet list is empty!") ? 1 : 0;
  }
  EXPECT_EQ(removed, kSuites);
  EXPECT_EQ(emptied, 1);
}

// A handset whose input ends inside a header line has sent no request: its
// archive request takes no suite, which stays for the next handset.
TEST_F(ServedDownloads, RequestCutOffInsideAHeaderLineTakesNoSuite) {
  Queue("S", "archive bytes");

  host.Start("127.0.0.1", 0);
  http::TNetHTTPServer& server = host.Server();
  const int port = host.Port();
  {
    testsupport::RawClient client(port);
    client.Send("GET /test/S.jar HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Ag");
    client.ShutdownWrite();
    EXPECT_EQ(client.Read(), "");
    EXPECT_TRUE(client.ServerClosed());
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return server.PeerThreads.IsEmpty(); }));
  EXPECT_EQ(core.QueueCount(), 1u);

  const testsupport::HttpReply reply = testsupport::HttpGet(port, "/test/S.jar");
  EXPECT_EQ(reply.Status, 200);
  EXPECT_EQ(reply.Body, "archive bytes");
}

// A HEAD for an archive asks what the GET would bring: the same head, no
// body, and the suite stays queued for the GET that follows. Descriptors
// and error answers keep their bodies.
TEST_F(ServedDownloads, HeadForAnArchiveAnswersLikeTheGetAndTakesNoSuite) {
  host.Start("127.0.0.1", 0);
  const int port = host.Port();
  auto ask = [port](const std::string& method, const std::string& path) {
    return testsupport::ParseReply(
        testsupport::Exchange(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            .Bytes);
  };

  testsupport::HttpReply empty = ask("HEAD", "/test/A.jar");
  EXPECT_EQ(empty.Status, 500);
  EXPECT_EQ(empty.Body, "List index out of bounds (0)");

  for (const std::string name : {"A", "B"}) {
    Queue(name, "archive of " + name);
  }
  core.Dispatcher().Drain();
  view.LogLines.clear();

  const testsupport::HttpReply head = ask("HEAD", "/test/A.jar");
  EXPECT_EQ(head.Status, 200);
  EXPECT_EQ(head.Header("Content-Type"), "application/java-archive");
  EXPECT_EQ(head.Header("Content-Length"), "12");
  EXPECT_EQ(head.Body, "");
  EXPECT_EQ(core.QueueCount(), 2u);
  core.Dispatcher().Drain();
  EXPECT_EQ(view.LogLines, std::vector<std::string>{});

  const testsupport::HttpReply descriptor = ask("HEAD", "/test/getNextApp.jad");
  EXPECT_EQ(descriptor.Body, "MIDlet-Name: A\r\n");

  const testsupport::HttpReply get = ask("GET", "/test/A.jar");
  EXPECT_EQ(get.Head, head.Head);
  EXPECT_EQ(get.Body, "archive of A");
  EXPECT_EQ(core.QueueEntries(), std::vector<std::string>{dir.Path("B.jar")});

  std::filesystem::remove(dir.Path("B.jar"));
  const testsupport::HttpReply missing = ask("HEAD", "/test/B.jar");
  EXPECT_EQ(missing.Status, 500);
  EXPECT_NE(missing.Body.find("Cannot open file"), std::string::npos) << missing.Body;
  EXPECT_EQ(core.QueueCount(), 1u);
}

}  // namespace
