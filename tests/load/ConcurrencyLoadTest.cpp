// The uploader's server under many clients at once and over many requests:
// idle connections, concurrent descriptor and archive downloads, clients
// that stop mid-line, shutdown with connections open, and what thousands
// of requests leave behind in the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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
using testsupport::ParseReply;
using testsupport::ProcessStats;
using testsupport::RawClient;
using testsupport::WaitUntil;
using testsupport::Whole;

constexpr const char* kNextApp = "/test/getNextApp.jad";

// True when the descriptor request was answered whole with suite 0's
// descriptor and its content type.
bool DescriptorServed(HostedUploader& host, const HttpReply& reply) {
  return reply.Status == 200 && Whole(reply) &&
         reply.Header("Content-Type") == "text/vnd.sun.j2me.app-descriptor" &&
         reply.Body == host.ServedDescriptor(0);
}

HttpReply Get(int port, const std::string& path) {
  return ParseReply(Exchange(port, GetRequest(path)).Bytes);
}

void Print(const char* what, const ProcessStats& stats) {
  std::printf("[ measured ] %-34s descriptors %5d  threads %4ld  VmRSS %7ld KiB  VmHWM %7ld KiB\n",
              what, stats.Descriptors, stats.Threads, stats.RssKiB, stats.PeakRssKiB);
}

// Descriptors parked below the ones a test opens, so that every socket of
// the test gets a number above 1023 (where select() would fail).
class LowDescriptorsTaken {
 public:
  explicit LowDescriptorsTaken(int above) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const int reachable = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 1200;
    const int nullFd = ::open("/dev/null", O_RDONLY);
    Held.push_back(nullFd);
    while (Held.back() >= 0 && Held.back() < std::min(above, reachable)) {
      Held.push_back(::dup(nullFd));
    }
  }
  ~LowDescriptorsTaken() {
    for (int fd : Held) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  LowDescriptorsTaken(const LowDescriptorsTaken&) = delete;
  LowDescriptorsTaken& operator=(const LowDescriptorsTaken&) = delete;

 private:
  std::vector<int> Held;
};

TEST(Load, FiveHundredIdleConnectionsAreHeldWhileOtherClientsGetAnswers) {
  constexpr int kIdle = 500;
  HostedUploader host(1);
  LowDescriptorsTaken low(1024);
  const ProcessStats before = Measure();

  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.push_back(std::make_unique<RawClient>(host.ConnectPort()));
  }
  ASSERT_TRUE(WaitUntil([&] { return host.Connections() == kIdle; }, 20000));
  const ProcessStats held = Measure();

  int served = 0;
  for (int i = 0; i < 50; ++i) {
    served += DescriptorServed(host, Get(host.ConnectPort(), kNextApp)) ? 1 : 0;
  }
  EXPECT_EQ(served, 50);
  // Nobody was dropped meanwhile.
  EXPECT_TRUE(WaitUntil([&] { return host.Connections() == kIdle; }));
  EXPECT_GE(held.Threads - before.Threads, kIdle);
  EXPECT_GE(held.Descriptors - before.Descriptors, 2 * kIdle);  // client and server side
  Print("before 500 idle connections", before);
  Print("with 500 idle connections", held);
  std::printf("[ measured ] resident memory per idle connection: %ld KiB\n",
              (held.RssKiB - before.RssKiB) / kIdle);
  if (!testsupport::kSanitized) {
    // Small thread stacks and no buffers before the first byte.
    EXPECT_LT(held.RssKiB - before.RssKiB, 64L * 1024);
  }

  idle.clear();
  EXPECT_TRUE(WaitUntil([&] { return host.Connections() == 0; }, 20000));
  EXPECT_TRUE(host.EndParkedThreads());
  EXPECT_TRUE(WaitUntil([&] { return Measure().Threads <= before.Threads; }, 20000));
  // Each idle connection ends when its client closes while a line is awaited.
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>(kIdle, "ENetConnClosedGracefully"));
}

TEST(Load, ThousandDescriptorRequestsFromFiftyClientsAreAllAnsweredCorrectly) {
  constexpr int kClients = 50;
  constexpr int perClient = 20;
  HostedUploader host(3);
  const std::vector<std::string> queued = host.Core.QueueEntries();

  std::atomic<int> good{0};
  std::mutex guard;
  std::string firstBad;
  std::latch start(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < perClient; ++i) {
        const std::string bytes = Exchange(host.ConnectPort(), GetRequest(kNextApp)).Bytes;
        if (DescriptorServed(host, ParseReply(bytes))) {
          ++good;
        } else {
          std::lock_guard hold(guard);
          firstBad = firstBad.empty() ? bytes + "|" : firstBad;
        }
      }
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }

  EXPECT_EQ(good.load(), kClients * perClient) << firstBad;
  EXPECT_EQ(host.Core.QueueEntries(), queued);
  EXPECT_EQ(host.LogLinesEndingWith(" - Sending " + host.DescriptorPath(0)), kClients * perClient);
  EXPECT_EQ(host.View.LogLines.size(), static_cast<std::size_t>(kClients * perClient));
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>{});
}

TEST(Load, SixtyFourSuitesGoToSixtyFourClientsEachExactlyOnce) {
  constexpr int kSuites = 64;
  // Distinct archives of 20 KiB to 650 KiB: several blocks each.
  HostedUploader host(kSuites, [](int suite) {
    std::string bytes = "PK\x03\x04 suite " + std::to_string(suite) + " ";
    bytes.resize(20 * 1024 + static_cast<std::size_t>(suite) * 10 * 1024,
                 static_cast<char>('A' + suite % 26));
    return bytes;
  });
  std::map<std::string, int> suiteOf;
  for (int i = 0; i < kSuites; ++i) {
    suiteOf[host.ArchiveBytesOf(i)] = i;
  }

  std::mutex guard;
  std::map<int, int> served;  // suite -> times
  int broken = 0;
  std::latch start(kSuites);
  std::vector<std::thread> clients;
  for (int c = 0; c < kSuites; ++c) {
    clients.emplace_back([&, c] {
      start.arrive_and_wait();
      const HttpReply reply = Get(host.ConnectPort(), "/apps/handset" + std::to_string(c) + ".jar");
      std::lock_guard hold(guard);
      auto suite = suiteOf.find(reply.Body);
      if (reply.Status == 200 && Whole(reply) &&
          reply.Header("Content-Type") == "application/java-archive" && suite != suiteOf.end()) {
        ++served[suite->second];
      } else {
        ++broken;
      }
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }

  EXPECT_EQ(broken, 0);
  ASSERT_EQ(served.size(), static_cast<std::size_t>(kSuites));
  for (const auto& [suite, times] : served) {
    EXPECT_EQ(times, 1) << "suite " << suite;
  }
  // One more client finds the queue empty.
  const HttpReply late = Get(host.ConnectPort(), "/apps/late.jar");
  EXPECT_EQ(late.Status, 500);
  EXPECT_EQ(late.Body, "List index out of bounds (0)");

  // The log names every archive once, and the queue and grid are empty.
  EXPECT_EQ(host.Core.QueueCount(), 0u);
  for (int i = 0; i < kSuites; ++i) {
    EXPECT_EQ(host.LogLinesEndingWith(" - Sending " + host.ArchivePath(i)), 1) << i;
  }
  EXPECT_EQ(host.LogLinesEndingWith(" - Midlet removed"), kSuites);
  EXPECT_EQ(host.LogLinesEndingWith(" - Midlet list is empty!"), 1);
  EXPECT_EQ(host.View.LogLines.size(), static_cast<std::size_t>(2 * kSuites + 1));
  EXPECT_EQ(host.View.RowCount, 2);
  EXPECT_EQ(host.View.Rows(), std::vector<std::string>{"||"});
  // Every archive stream was released: each file can be held alone again.
  EXPECT_EQ(host.TakeErrors(), std::vector<std::string>{});
  for (int i = 0; i < kSuites; ++i) {
    EXPECT_NO_THROW(base::TFileStream(host.ArchivePath(i), base::FileShare::DenyAll)) << i;
  }
}

TEST(Load, ClientsStoppingHalfwayThroughTheRequestLineHoldOnlyTheirOwnThreads) {
  constexpr int kStalled = 20;
  HostedUploader host(1);
  const ProcessStats before = Measure();

  std::vector<std::unique_ptr<RawClient>> stalled;
  for (int i = 0; i < kStalled; ++i) {
    stalled.push_back(std::make_unique<RawClient>(host.ConnectPort()));
    stalled.back()->Send("GET /test/getNe");
  }
  ASSERT_TRUE(WaitUntil([&] { return host.Connections() == kStalled; }));
  ASSERT_TRUE(WaitUntil([&] { return Measure().Threads == before.Threads + kStalled; }));

  int served = 0;
  for (int i = 0; i < 30; ++i) {
    served += DescriptorServed(host, Get(host.ConnectPort(), kNextApp)) ? 1 : 0;
  }
  EXPECT_EQ(served, 30);
  // The served clients' threads wait for the next connections, no more.
  EXPECT_TRUE(WaitUntil(
      [&] { return Measure().Threads == before.Threads + kStalled + host.ParkedThreads(); }));
  EXPECT_EQ(host.Connections(), kStalled);

  // Half of them finish their request and are answered; the others go.
  for (int i = 0; i < kStalled; ++i) {
    if (i % 2 == 0) {
      stalled[i]->Send("xtApp.jad HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
      EXPECT_TRUE(DescriptorServed(host, ParseReply(stalled[i]->Read()))) << i;
    } else {
      stalled[i]->Close();
    }
  }
  EXPECT_TRUE(WaitUntil([&] { return host.Connections() == 0; }));
  EXPECT_TRUE(host.EndParkedThreads());
  EXPECT_TRUE(WaitUntil([&] { return Measure().Threads == before.Threads; }));
  // A line cut short by the client's close has no blank.
  EXPECT_EQ(host.TakeErrors(),
            std::vector<std::string>(kStalled / 2, "ENetHTTPErrorParsingCommand"));
}

TEST(Load, DestroyingTheServerWithHundredConnectionsOpenEndsWithinTerminateWaitTime) {
  constexpr int kArchives = 4;
  HostedUploader host(kArchives, [](int suite) {
    return std::string(8 * 1024 * 1024, static_cast<char>('0' + suite));
  });
  const int waitLimit = host.Server().TerminateWaitTime;
  ASSERT_EQ(waitLimit, 5000);

  // 100 connections in every state a connection thread can wait in.
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 100; ++i) {
    clients.push_back(std::make_unique<RawClient>(host.ConnectPort()));
    if (i < kArchives) {
      clients.back()->Send(GetRequest("/apps/big.jar"));  // never read: the send blocks
    } else if (i < 30) {
      clients.back()->Send("GET /test/getNextApp.jad HTTP/1.1\r\nHost: 1");  // mid-header
    } else if (i < 60) {
      clients.back()->Send("GE");  // mid request line
    }                              // the rest say nothing
  }
  ASSERT_TRUE(WaitUntil([&] { return host.Connections() == 100; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return host.Core.QueueCount() == 0; }));  // all archives sending

  const auto start = std::chrono::steady_clock::now();
  host.DestroyServer();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  std::printf("[ measured ] shutdown with 100 open connections: %lld ms\n",
              static_cast<long long>(elapsed));
  EXPECT_LT(elapsed, waitLimit);

  for (auto& client : clients) {
    client->Read();
    EXPECT_TRUE(client->ServerClosed());
  }
  EXPECT_THROW(RawClient{host.Port()}, std::runtime_error);  // nobody listens any more
  for (int i = 0; i < kArchives; ++i) {
    EXPECT_NO_THROW(base::TFileStream(host.ArchivePath(i), base::FileShare::DenyAll)) << i;
  }
}

TEST(Load, TenThousandSequentialRequestsLeaveNoDescriptorThreadOrMemoryGrowth) {
  constexpr int requests = 10000;
  HostedUploader host(1);
  // Mostly descriptors, and every way a request can end without one.
  auto request = [&](int i) {
    switch (i % 10) {
      case 0:
        return Exchange(host.ConnectPort(), "BREW /pot.jad HTTP/1.1\r\n\r\n")
            .Closed;  // unknown method
      case 1:
        return Exchange(host.ConnectPort(), "NOBLANK\r\n").Closed;  // parse error
      case 2: {
        RawClient client(host.ConnectPort());
        client.Send("GET /test/getNextApp.jad HTTP/1.1\r\nHo");
        client.Reset();
        return true;
      }
      default:
        return DescriptorServed(host, Get(host.ConnectPort(), kNextApp));
    }
  };
  auto settled = [&] {
    host.Drain();
    host.View.LogLines.clear();  // the window's log list grows by design
    EXPECT_TRUE(WaitUntil([&] { return host.Connections() == 0; }));
    EXPECT_LE(host.ParkedThreads(), 32);
    EXPECT_TRUE(host.EndParkedThreads());  // so that thread counts compare
  };
  for (int i = 0; i < 500; ++i) {  // warm-up: allocator arenas, lazy set-ups
    request(i);
  }
  settled();
  host.TakeErrors();
  const ProcessStats before = Measure();

  int ok = 0;
  for (int i = 0; i < requests; ++i) {
    ok += request(i) ? 1 : 0;
    if (i % 1000 == 999) {
      settled();
    }
  }
  settled();
  const std::vector<std::string> errors = host.TakeErrors();
  EXPECT_TRUE(WaitUntil([&] { return testsupport::OpenDescriptors() == before.Descriptors; }));
  EXPECT_TRUE(WaitUntil([&] { return Measure().Threads == before.Threads; }));
  const ProcessStats after = Measure();
  Print("before the sequential requests", before);
  Print("after the sequential requests", after);

  EXPECT_EQ(ok, requests);
  EXPECT_EQ(errors.size(), static_cast<std::size_t>(requests / 10));
  EXPECT_EQ(std::set<std::string>(errors.begin(), errors.end()),
            std::set<std::string>{"ENetHTTPErrorParsingCommand"});
  EXPECT_EQ(after.Descriptors, before.Descriptors);
  EXPECT_EQ(after.Threads, before.Threads);
  if (!testsupport::kSanitized) {  // sanitizers keep freed memory in quarantine
    EXPECT_LT(after.RssKiB - before.RssKiB, 4L * 1024);
  }
}

}  // namespace
