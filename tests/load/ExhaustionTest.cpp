// The uploader's server when something runs out: descriptors, threads, the
// patience of a client that sends nothing or takes nothing. It waits instead
// of spinning, lets such clients go within its time limits, gives back every
// thread and descriptor, and serves the next handset.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/DescriptorLimit.h"
#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "http/TNetHTTPServer.h"
#include "net/NetErrors.h"
#include "net/TNetPeerThread.h"
#include "net/TNetThreadMgr.h"
#include "tests/support/FakeView.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/HttpReply.h"
#include "tests/support/ParkedThreads.h"
#include "tests/support/PeerErrorLog.h"
#include "tests/support/ProcessStats.h"
#include "tests/support/RawClient.h"
#include "tests/support/Sanitized.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using testsupport::Measure;
using testsupport::RawClient;
using testsupport::WaitUntil;

constexpr const char* kNextApp = "/test/getNextApp.jad";

// The uploader's server host with one suite queued whose archive holds
// archiveBytes, configured by the test before it starts serving, counting
// what its listener reports.
class Served {
 public:
  explicit Served(const std::function<void(http::TNetHTTPServer&)>& configure = {},
                  const std::string& archiveBytes = "archive") {
    Dir.Write("S.jar", archiveBytes);
    Dir.Write("S.jad", "MIDlet-Name: S\n");
    Host.Core().FileAdd(Dir.Path("S.jar"));
    Host.Core().Dispatcher().Drain();
    View.LogLines.clear();
    http::TNetHTTPServer& server = Host.Server();
    server.OnListenException = [this](net::TNetListenerThread&, const std::exception&) {
      ++ListenErrors;
    };
    Errors.Watch(server);
    if (configure) {
      configure(server);
    }
    Host.Start("127.0.0.1", 0);
  }

  int Port() const { return Host.Port(); }
  int Connections() { return Host.Server().PeerThreads.Count(); }
  bool Settled() {
    return WaitUntil([this] { return Connections() == 0; }, 10000);
  }
  // A descriptor request on a new connection gets the suite's descriptor.
  bool Answers() {
    const testsupport::HttpReply reply = testsupport::HttpGet(Port(), kNextApp);
    return reply.Status == 200 && reply.Body == "MIDlet-Name: S\r\n";
  }
  std::vector<std::string> Messages() {
    Host.Core().Dispatcher().Drain();
    return View.Messages();
  }

  testsupport::PeerErrorLog Errors;  // outlives the host's threads
  std::atomic<int> ListenErrors{0};
  testsupport::TempDir Dir;
  testsupport::FakeView View;
  app::UploaderHost Host{View};
};

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int HighestDescriptor() {
  int highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  return highest;
}

// The process's descriptor limit lowered to what is open now, every free
// number below it taken, for as long as it lives.
class DescriptorShortage {
 public:
  DescriptorShortage() {
    ::getrlimit(RLIMIT_NOFILE, &Saved);
    rlimit low = Saved;
    low.rlim_cur = static_cast<rlim_t>(HighestDescriptor() + 1);
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int fd = ::dup(0); fd != -1; fd = ::dup(0)) {
      Fillers.push_back(fd);
    }
  }
  ~DescriptorShortage() {
    for (int fd : Fillers) {
      ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &Saved);
  }
  DescriptorShortage(const DescriptorShortage&) = delete;
  DescriptorShortage& operator=(const DescriptorShortage&) = delete;

 private:
  rlimit Saved{};
  std::vector<int> Fillers;
};

// Out of descriptors, the listener cannot accept the connections that wait;
// it pauses between tries instead of spinning, and accepts them as soon as
// descriptors are free again.
TEST(Exhaustion, OutOfDescriptorsTheListenerWaitsAndServesOnceTheyAreFree) {
#ifdef UPLOADER_TEST_UBSAN
  GTEST_SKIP() << "the undefined-behaviour sanitizer needs descriptors of its own for its type "
                  "checks and reports a sound object as broken without them";
#endif
  Served served;
  constexpr int kWaiting = 8;  // within the listen queue
  std::vector<int> clients;
  for (int i = 0; i < kWaiting; ++i) {
    clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(served.Port()));

  double cpu = 0;
  int errors = 0;
  {
    DescriptorShortage shortage;
    for (int fd : clients) {  // connecting takes no new descriptor
      ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    const double before = CpuSeconds();
    const int errorsBefore = served.ListenErrors;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu = CpuSeconds() - before;
    errors = served.ListenErrors - errorsBefore;
  }
  std::printf("[ measured ] one second out of descriptors: %.3f s of CPU, %d failed accepts\n", cpu,
              errors);
  EXPECT_GT(errors, 0);
  EXPECT_LE(errors, 15);  // one try per pause
  EXPECT_LT(cpu, testsupport::kSanitized ? 0.5 : 0.15);

  // The waiting connections are accepted now and served.
  const std::string request = testsupport::GetRequest(kNextApp);
  ASSERT_EQ(::send(clients[0], request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  std::string answer;
  char block[4096];
  for (ssize_t got; (got = ::recv(clients[0], block, sizeof block, 0)) > 0;) {
    answer.append(block, static_cast<std::size_t>(got));
  }
  EXPECT_TRUE(answer.ends_with("\r\n\r\nMIDlet-Name: S\r\n")) << answer;
  for (int fd : clients) {
    ::close(fd);
  }
  EXPECT_TRUE(served.Settled());
  EXPECT_TRUE(served.Answers());
}

// A peer thread that the system refuses to start while Refuse is set.
class RefusedPeer : public net::TNetPeerThread {
 public:
  using TNetPeerThread::TNetPeerThread;
  static inline std::atomic<bool> Refuse{false};
  void Launch() override {
    if (Refuse) {
      throw net::ENetThreadError(net::ThreadCreationErrorText("Resource temporarily unavailable"));
    }
    TNetPeerThread::Launch();
  }
};

// Connections whose thread cannot start are closed at once, leaving no
// descriptor, thread or list entry behind; service returns with threads.
TEST(Exhaustion, AConnectionWhoseThreadCannotStartIsClosedAndLeavesNothing) {
  Served served([](http::TNetHTTPServer& server) {
    server.PeerThreadClass = net::PeerThreadClassOf<RefusedPeer>();
  });
  ASSERT_TRUE(served.Answers());
  ASSERT_TRUE(served.Settled());
  ASSERT_TRUE(testsupport::EndParkedThreads(served.Host.Server()));
  const testsupport::ProcessStats before = Measure();

  RefusedPeer::Refuse = true;
  for (int i = 0; i < 20; ++i) {
    RawClient client(served.Port());
    client.Send(testsupport::GetRequest(kNextApp));
    EXPECT_EQ(client.Read(), "");
    EXPECT_TRUE(client.ServerClosed());
  }
  RefusedPeer::Refuse = false;

  // The listener reports each failure after the connection has gone.
  EXPECT_TRUE(WaitUntil([&] { return served.ListenErrors == 20; }));
  EXPECT_EQ(served.Connections(), 0);
  EXPECT_EQ(served.Host.Server().ThreadMgr()->ManagedThreads.Count(), 0);
  EXPECT_TRUE(WaitUntil([&] { return Measure().Descriptors == before.Descriptors; }));
  EXPECT_EQ(Measure().Threads, before.Threads);
  EXPECT_TRUE(served.Answers());
  EXPECT_TRUE(served.Settled());
  EXPECT_TRUE(WaitUntil([&] { return testsupport::OnlyParkedThreadsLeft(served.Host.Server()); }));
}

// A client that sends nothing, and one that trickles its request a byte at a
// time, are let go once the request time limit has passed; their threads
// end, and the handset next to them is served.
TEST(Exhaustion, ClientsTooSlowToSendARequestAreLetGo) {
  constexpr int kLimitMs = 400;
  Served served([](http::TNetHTTPServer& server) { server.RequestTimeout = kLimitMs; });
  const std::string request = testsupport::GetRequest(kNextApp);
  const auto start = std::chrono::steady_clock::now();
  RawClient silent(served.Port());
  RawClient trickling(served.Port());
  std::atomic<bool> stop{false};
  std::thread trickle([&] {  // the whole request would take over two seconds
    for (std::size_t i = 0; i < request.size() && !stop; ++i) {
      if (!trickling.Send(request.substr(i, 1))) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  EXPECT_TRUE(WaitUntil([&] { return served.Connections() == 2; }));
  EXPECT_TRUE(served.Answers());
  EXPECT_TRUE(WaitUntil([&] { return served.Connections() == 0; }));
  const long long waited = testsupport::MillisecondsSince(start);
  stop = true;
  trickle.join();
  EXPECT_GE(waited, kLimitMs - 50);
  EXPECT_LT(waited, kLimitMs + 1000);
  EXPECT_EQ(silent.Read(), "");
  EXPECT_TRUE(silent.ServerClosed());
  EXPECT_EQ(served.Errors.Take(), std::vector<std::string>{});
}

// An archive the client stops taking fails once no byte has gone for the
// send time limit: the connection is let go and the suite goes back.
TEST(Exhaustion, AnArchiveTheClientStopsTakingFailsAfterTheSendLimit) {
  constexpr int kLimitMs = 400;
  Served served([](http::TNetHTTPServer& server) { server.SendTimeout = kLimitMs; },
                std::string(24 * 1024 * 1024, 'a'));
  RawClient client(served.Port());
  client.Send(testsupport::GetRequest("/test/S.jar"));
  client.Read(65536);  // then nothing more: the socket buffers fill up
  EXPECT_TRUE(WaitUntil([&] { return served.Connections() == 0; }, kLimitMs + 5000));
  EXPECT_EQ(served.Host.Core().QueueCount(), 1u);
  const std::vector<std::string> messages = served.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(std::regex_match(
      messages.back(),
      std::regex("Sending failed: .*/S\\.jar \\(Write Timeout, \\d+ of 25165824 bytes\\); "
                 "queued again")))
      << messages.back();
  EXPECT_EQ(served.Errors.Take(), std::vector<std::string>{});
}

// Two thousand idle connections each hold a thread and a descriptor, and
// a handset is still answered at once; once they close, threads and
// descriptors are back where they were.
TEST(Exhaustion, TwoThousandIdleConnectionsAndAHandsetIsStillServed) {
  constexpr int kIdle = 2000;
  if (app::RaiseDescriptorLimit() < 2 * kIdle + 200) {
    GTEST_SKIP() << "the descriptor limit is below " << 2 * kIdle + 200;
  }
  Served served([](http::TNetHTTPServer& server) { server.MaxConnections = kIdle + 100; });
  ASSERT_TRUE(served.Answers());
  ASSERT_TRUE(served.Settled());
  ASSERT_TRUE(testsupport::EndParkedThreads(served.Host.Server()));
  const testsupport::ProcessStats before = Measure();
  {
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < kIdle; ++i) {
      idle.push_back(std::make_unique<RawClient>(served.Port()));
      if (i % 10 == 9) {  // stay within the listen queue
        WaitUntil([&] { return served.Connections() > i - 8; }, 10000);
      }
    }
    ASSERT_TRUE(WaitUntil([&] { return served.Connections() == kIdle; }, 20000));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(served.Answers());
    EXPECT_LT(testsupport::MillisecondsSince(asked), 2000);
    std::printf("[ measured ] %d idle connections: %ld threads, %d descriptors, %ld KiB\n", kIdle,
                Measure().Threads, Measure().Descriptors, Measure().RssKiB);
  }
  EXPECT_TRUE(served.Settled());
  // The pool keeps some of the threads for the next connections; ended,
  // they leave nothing behind.
  EXPECT_LE(testsupport::ParkedThreads(served.Host.Server()),
            static_cast<int>(net::TNetThreadMgrPool::kDefaultMaxIdle));
  EXPECT_TRUE(testsupport::EndParkedThreads(served.Host.Server()));
  EXPECT_TRUE(WaitUntil([&] {
    const testsupport::ProcessStats now = Measure();
    return now.Threads == before.Threads && now.Descriptors == before.Descriptors;
  }));
}

}  // namespace
