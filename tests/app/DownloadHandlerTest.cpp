/*
 * Drives DownloadHandler::CommandGet against a real Uploader queue that reports to a FakeView. A
 * path containing ".jad", matched with case, gets the rewritten descriptor of the head suite as
 * BodyText and leaves the queue as it was. Any other path gets the archive of the head suite as a
 * body stream and removes that suite, whatever name the path gives. Request runs the handler, and
 * Deliver then plays the server by copying the stream and calling OnBodySent. Whether that call
 * happens decides whether the removal sticks or the suite goes back to the head of the queue.
 */
#include "app/DownloadHandler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "app/Uploader.h"
#include "base/Exception.h"
#include "base/TStream.h"
#include "http/TNetHTTPRequestInfo.h"
#include "http/TNetHTTPResponseInfo.h"
#include "tests/support/FakeView.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::FakeView;
using testsupport::TempDir;

// Binary mode keeps the archive's bytes exact for comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class DownloadHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    // CreateQueue gives each test an empty queue. Tests call it again to reset between cases.
    core.CreateQueue();
  }

  // Queues suite <name> with an LF-terminated descriptor; returns the
  // archive path.
  std::string Queue(const std::string& name, const std::string& archiveBytes = "PK\x03\x04") {
    dir.Write(name + ".jar", archiveBytes);
    dir.Write(name + ".jad", "MIDlet-Name: " + name + "\nMIDlet-Jar-URL: /apps/" + name +
                                 ".jar\nMIDlet-Jar-Size: 1234\n");
    core.FileAdd(dir.Path(name + ".jar"));
    // Clearing the log here means assertions see only the handler's messages.
    view.LogLines.clear();
    return dir.Path(name + ".jar");
  }

  // Runs the handler for a path, then sends a stream body as the server
  // does, to a client that takes every byte; the response is kept for
  // inspection and the body sent in Sent.
  http::TNetHTTPResponseInfo& Request(const std::string& path) {
    http::TNetHTTPRequestInfo request;
    request.RequestPath = path;
    // A fresh response is made and Sent is reset before the handler runs. If CommandGet throws,
    // Sent stays empty and the partial response stays readable through response.
    response = std::make_unique<http::TNetHTTPResponseInfo>(nullptr);
    Sent.reset();
    handler.CommandGet(request, *response);
    Sent = Deliver(*response);
    return *response;
  }

  // The server's part after the handler: the stream body goes out whole and
  // the response hears that it did.
  static std::optional<std::string> Deliver(http::TNetHTTPResponseInfo& reply) {
    base::TStream* stream = reply.BodyStream();
    // No stream means the descriptor branch ran or the handler failed. Sent.has_value() therefore
    // tells the two branches apart.
    if (stream == nullptr) {
      return std::nullopt;
    }
    base::TStringStream bytes;
    bytes.CopyFrom(*stream, 0);
    const auto size = static_cast<std::int64_t>(bytes.DataString().size());
    // Reporting every byte as sent is what lets the removal stand.
    // AnArchiveThatNeverLeftGoesBackUnlessQueuedAgain skips this call to show the other outcome.
    if (reply.OnBodySent) {
      reply.OnBodySent(size, size, nullptr);
    }
    reply.ReleaseBodyStream();
    return bytes.DataString();
  }

  // The placeholder makes a failed comparison show that no body went out, which an empty string
  // would hide.
  std::string Body() const { return Sent.value_or("(no body sent)"); }

  std::vector<std::string> Messages() const { return view.Messages(); }

  TempDir dir;
  FakeView view;
  // Members are built in declaration order, so the view exists before core uses it, and core
  // exists before handler.
  app::Uploader core{view};
  app::DownloadHandler handler{core};
  std::unique_ptr<http::TNetHTTPResponseInfo> response;
  std::optional<std::string> Sent;
};

TEST_F(DownloadHandlerTest, DescriptorThenArchiveInstallsTheHeadSuite) {
  // The NUL and 0xff bytes show that archive bytes pass through untouched.
  std::string archive = Queue("Game", std::string("PK\0\x01\xff", 5));
  for (int round = 0; round < 2; ++round) {  // served again until its archive goes
    auto& descriptor = Request("/test/getNextApp.jad");
    EXPECT_EQ(descriptor.BodyText,
              "MIDlet-Name: Game\r\nMIDlet-Jar-URL: Game.jar\r\nMIDlet-Jar-Size: 1234\r\n");
    EXPECT_EQ(descriptor.ContentType, "text/vnd.sun.j2me.app-descriptor");
    EXPECT_EQ(descriptor.ResponseCode(), 200);
    EXPECT_FALSE(Sent.has_value());
  }
  EXPECT_EQ(core.QueueCount(), 1u);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Sending " + dir.Path("Game.jad"),
                                                  "Sending " + dir.Path("Game.jad")}));

  view.LogLines.clear();
  auto& jar = Request("/test/Game.jar");
  EXPECT_EQ(jar.ContentType, "application/java-archive");
  // The archive travels only in the stream, so BodyText stays empty.
  EXPECT_TRUE(jar.BodyText.empty());
  EXPECT_EQ(Body(), std::string("PK\0\x01\xff", 5));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Sending " + archive, "Midlet removed",
                                                  "Midlet list is empty!"}));
  EXPECT_EQ(core.QueueCount(), 0u);
  EXPECT_EQ(view.Rows(), std::vector<std::string>{"||"});
}

// The descriptor column means the descriptor branch ran. Only the exact path
// "/test/getNextApp.jad" gets the descriptor content type, and every other descriptor path still
// gets the archive type.
TEST_F(DownloadHandlerTest, PathDecidesBranchAndContentType) {
  struct Case {
    const char* path;
    bool descriptor;
    const char* contentType;
  };
  const Case table[] = {
      {"/test/getNextApp.jad", true, "text/vnd.sun.j2me.app-descriptor"},
      {"/other.jad", true, "application/java-archive"},
      {"/x.jad.zip", true, "application/java-archive"},
      {"/test/getNextApp.jad/", true, "application/java-archive"},
      {"/game.JAD", false, "application/java-archive"},
      {"/favicon.ico", false, "application/java-archive"},
      {"", false, "application/java-archive"},
  };
  // Each case queues one fresh suite. Descriptor cases leave it queued, archive cases remove it,
  // and CreateQueue resets the queue for the next case.
  for (const Case& c : table) {
    Queue("Suite");
    auto& served = Request(c.path);
    EXPECT_EQ(served.ContentType, c.contentType) << c.path;
    EXPECT_EQ(!served.BodyText.empty(), c.descriptor) << c.path;
    EXPECT_EQ(Sent.has_value(), !c.descriptor) << c.path;
    EXPECT_EQ(core.QueueCount(), c.descriptor ? 1u : 0u) << c.path;
    core.CreateQueue();
  }
}

TEST_F(DownloadHandlerTest, EmptyQueueFailsBothBranchesWithoutLogging) {
  // Both branches throw base::EListError for index 0. The content type left on the response is
  // "text/html", and nothing is logged.
  for (const char* path : {"/test/getNextApp.jad", "/test/Game.jar"}) {
    try {
      Request(path);
      ADD_FAILURE() << "served " << path << " from an empty queue";
    } catch (const base::EListError& error) {
      EXPECT_STREQ(error.what(), "List index out of bounds (0)");
    }
    EXPECT_EQ(response->ContentType, "text/html");
  }
  EXPECT_TRUE(view.LogLines.empty());
}

TEST_F(DownloadHandlerTest, MissingDescriptorFailsAfterTheSendingLine) {
  // The read fails after "Sending" is logged. The error propagates, and the suite stays in the
  // queue.
  Queue("Game");
  std::filesystem::remove(dir.Path("Game.jad"));
  try {
    Request("/test/getNextApp.jad");
    ADD_FAILURE() << "served a missing descriptor";
  } catch (const base::EFOpenError& error) {
    EXPECT_EQ(error.message(),
              "Cannot open file \"" + dir.Path("Game.jad") + "\". No such file or directory");
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{"Sending " + dir.Path("Game.jad")});
  EXPECT_EQ(response->ContentType, "text/html");
  EXPECT_EQ(core.QueueCount(), 1u);
}

// An archive that cannot be opened is not a broken send: the suite stays
// removed (or the queue would stick on it) and the log says why.
TEST_F(DownloadHandlerTest, MissingOrLockedArchiveStaysRemovedAndTheLogSaysWhy) {
  // Gone was queued first, so it is the head. The request paths only choose the archive branch.
  std::string missing = Queue("Gone");
  std::string locked = Queue("Busy");
  std::filesystem::remove(missing);
  EXPECT_THROW(Request("/Gone.jar"), base::EFOpenError);
  const std::string gone = "Cannot open file \"" + missing + "\". No such file or directory";
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Sending " + missing, "Midlet removed",
                            "Sending failed: " + missing + " (" + gone + "); suite removed"}));

  view.LogLines.clear();
  int other = ::open(locked.c_str(), O_RDONLY);
  // Another descriptor holds a shared lock, which makes the handler's open fail with "in use by
  // another program".
  ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);  // another program reads it
  try {
    Request("/Busy.jar");
    ADD_FAILURE() << "opened an archive another program holds";
  } catch (const base::EFOpenError& error) {
    EXPECT_EQ(error.message(),
              "Cannot open file \"" + locked + "\". The file is in use by another program");
  }
  ::close(other);
  // "Midlet list is empty!" appears this time because Busy was the last suite.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Sending " + locked, "Midlet removed", "Midlet list is empty!",
                            "Sending failed: " + locked + " (Cannot open file \"" + locked +
                                "\". The file is in use by another program); suite removed"}));
  EXPECT_EQ(core.QueueCount(), 0u);
  EXPECT_EQ(response->BodyStream(), nullptr);
}

// An answer that goes without its archive having been sent gives the suite
// back to the head of the queue, unless the user has queued it again
// meanwhile.
TEST_F(DownloadHandlerTest, AnArchiveThatNeverLeftGoesBackUnlessQueuedAgain) {
  // Each pass queues A then B afresh.
  const std::string a = Queue("A");
  const std::string b = Queue("B");
  for (const bool queuedAgain : {false, true}) {
    SCOPED_TRACE(queuedAgain);
    core.CreateQueue();
    core.FileAdd(a);
    core.FileAdd(b);
    core.Dispatcher().Drain();
    view.LogLines.clear();
    {
      http::TNetHTTPRequestInfo request;
      request.RequestPath = "/A.jar";
      // Deliver never runs, so OnBodySent is never called. The queue reads {b} inside the block
      // and {a, b} after it, so the destruction of reply at the closing brace is what returns A to
      // the head.
      http::TNetHTTPResponseInfo reply(nullptr);
      handler.CommandGet(request, reply);
      EXPECT_EQ(core.QueueEntries(), std::vector<std::string>{b});
      if (queuedAgain) {
        // Re-adding A while the reply is still alive leaves A at the tail after B, and A is not
        // added a second time.
        core.FileAdd(a);
      }
    }
    EXPECT_EQ(core.QueueEntries(),
              queuedAgain ? (std::vector<std::string>{b, a}) : (std::vector<std::string>{a, b}));
    EXPECT_EQ(Messages().back(),
              "Sending failed: " + a + " (not sent, 0 of 4 bytes); queued again");
    // The front row shows the size 1234 that the queued descriptor states.
    EXPECT_EQ(view.Rows().front(), queuedAgain ? "B||1234" : "A||1234");
  }
}

// The refresh after a download meets a descriptor it cannot read: the
// download goes on, the log names the file, and that suite keeps its row.
TEST_F(DownloadHandlerTest, UnreadableNextDescriptorDoesNotFailTheDownload) {
  // Downloading Head moves the refresh on to Next, whose descriptor has been deleted. The refresh
  // logs the failure, and the Next row keeps its name with empty fields.
  std::string head = Queue("Head");
  Queue("Next");
  std::filesystem::remove(dir.Path("Next.jad"));
  Request("/Head.jar");
  EXPECT_EQ(Body(), "PK\x03\x04");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Sending " + head, "Midlet removed",
                                                  "Descriptor not readable: " +
                                                      dir.Path("Next.jad") + " (File not found)"}));
  EXPECT_EQ(core.QueueCount(), 1u);
  EXPECT_EQ(view.Rows(), std::vector<std::string>{"Next.jad||"});
}

// Fixture files are served as they are. The archive size matches the MIDlet-Jar-Size of 61705
// checked in RealSuiteKeepsEveryOtherLineByteForByte.
TEST_F(DownloadHandlerTest, ServesTheRealSuiteUnchanged) {
  std::string fixtures = testsupport::FixturesDir() + "/opentty/";
  core.FileAdd(fixtures + "OpenTTY-J2ME.jar");
  auto& descriptor = Request("/test/getNextApp.jad");
  EXPECT_NE(descriptor.BodyText.find("\r\nMIDlet-Jar-URL: OpenTTY-J2ME.jar\r\n"),
            std::string::npos);
  Request("/test/OpenTTY-J2ME.jar");
  EXPECT_EQ(Body(), ReadAll(fixtures + "OpenTTY-J2ME.jar"));
  EXPECT_EQ(Body().size(), 61705u);
}

// Ten threads race for six suites, all through the archive branch. The multiset catches any suite
// served twice. The four threads that find the queue empty throw EListError.
TEST_F(DownloadHandlerTest, ConcurrentArchiveRequestsServeEachSuiteOnce) {
  std::vector<std::string> archives;
  for (int i = 0; i < 6; ++i) {
    archives.push_back(Queue("S" + std::to_string(i), "bytes of " + std::to_string(i)));
  }
  // Threads insert into served at the same time, so guard serialises the inserts.
  std::mutex guard;
  std::multiset<std::string> served;
  std::atomic<int> refused{0};
  std::vector<std::thread> handsets;
  for (int t = 0; t < 10; ++t) {
    handsets.emplace_back([&] {
      http::TNetHTTPRequestInfo request;
      request.RequestPath = "/x.jar";
      http::TNetHTTPResponseInfo reply(nullptr);
      try {
        handler.CommandGet(request, reply);
        std::string bytes = Deliver(reply).value_or("");
        std::lock_guard hold(guard);
        served.insert(bytes);
      } catch (const base::EListError&) {
        ++refused;
      }
    });
  }
  for (std::thread& handset : handsets) {
    handset.join();
  }
  std::multiset<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    expected.insert("bytes of " + std::to_string(i));
  }
  EXPECT_EQ(served, expected);
  EXPECT_EQ(refused.load(), 4);
  // Draining runs pending dispatcher work before the view is checked.
  core.Dispatcher().Drain();
  EXPECT_EQ(view.RowCount, 2);
  EXPECT_EQ(view.Rows(), std::vector<std::string>{"||"});
}

}  // namespace
