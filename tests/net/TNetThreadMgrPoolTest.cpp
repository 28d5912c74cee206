// The thread manager that parks finished connection threads and hands them
// to the next connections: fewer threads made, never two connections on
// one thread, a bounded pool that empties when idle or when the server
// stops, and threads that end with an error are not reused.
#include "net/TNetThreadMgrPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "net/TNetTCPServer.h"
#include "tests/support/ParkedThreads.h"
#include "tests/support/RawClient.h"
#include "tests/support/StartOnLoopback.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using net::TNetPeerThread;
using net::TNetThreadMgrPool;
using testsupport::RawClient;
using testsupport::WaitUntil;

// A number that tells the calling system thread from every other one that
// ever ran in the process (thread ids are given out again).
int ThreadSerial() {
  static std::atomic<int> made{0};
  thread_local const int serial = ++made;
  return serial;
}

// An echo server whose connection threads come from a pool, recording the
// system thread each connection ran on.
class PooledServer {
 public:
  explicit PooledServer(std::size_t maxIdle = TNetThreadMgrPool::kDefaultMaxIdle,
                        std::chrono::milliseconds idleTime = TNetThreadMgrPool::kDefaultIdleTime) {
    Server.AdoptThreadMgr(std::make_unique<TNetThreadMgrPool>(maxIdle, idleTime));
    Server.OnConnect = [this](TNetPeerThread&) {
      std::lock_guard hold(Guard);
      Threads.insert(ThreadSerial());
      ++Connections;
    };
    Server.OnExecute = [](TNetPeerThread& thread) {
      const std::string line = thread.PeerConnection()->ReadLine();
      if (line == "fail") {
        throw std::runtime_error("the handler failed");
      }
      thread.PeerConnection()->WriteLine("echo " + line);
      if (line == "bye") {
        thread.PeerConnection()->CloseConnection();
      }
    };
    Port = testsupport::StartOnLoopback(Server);
  }

  // One connection: a line, its echo, then the server closes.
  bool Exchange(const std::string& line = "bye") {
    RawClient client(Port);
    client.Send(line + "\r\n");
    return client.ReadToClose() && client.Take() == "echo " + line + "\r\n";
  }
  TNetThreadMgrPool& Pool() { return static_cast<TNetThreadMgrPool&>(*Server.ThreadMgr()); }
  std::size_t DistinctThreads() {
    std::lock_guard hold(Guard);
    return Threads.size();
  }
  int ConnectionsSeen() {
    std::lock_guard hold(Guard);
    return Connections;
  }

  net::TNetTCPServer Server;
  int Port = 0;

 private:
  std::mutex Guard;
  std::set<int> Threads;
  int Connections = 0;
};

TEST(ThreadPool, ConnectionsOneAfterAnotherRunOnOneReusedThread) {
  PooledServer served;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(served.Exchange());
    ASSERT_TRUE(WaitUntil([&] { return testsupport::OnlyParkedThreadsLeft(served.Server); }));
  }
  EXPECT_EQ(served.DistinctThreads(), 1u);
  EXPECT_EQ(served.Pool().IdleCount(), 1u);
  EXPECT_EQ(served.Server.PeerReaper()->Running(), 1);
  EXPECT_TRUE(served.Pool().ManagedThreads.IsEmpty());
}

// Connections open at once each get a thread of their own; when they are
// done, the pool keeps only MaxIdle of those threads and the rest end.
TEST(ThreadPool, SimultaneousConnectionsEachHaveAThreadAndOnlyMaxIdleStay) {
  PooledServer served(4);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 10; ++i) {
    clients.push_back(std::make_unique<RawClient>(served.Port));
  }
  // A connection is counted on its own thread, after the server lists it.
  ASSERT_TRUE(WaitUntil([&] { return served.ConnectionsSeen() == 10; }));
  EXPECT_EQ(served.Server.PeerThreads.Count(), 10);
  EXPECT_EQ(served.DistinctThreads(), 10u);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients[i]->Send("bye\r\n");
    EXPECT_TRUE(clients[i]->ReadToClose());
    EXPECT_EQ(clients[i]->Take(), "echo bye\r\n") << i;
  }
  ASSERT_TRUE(WaitUntil([&] { return testsupport::OnlyParkedThreadsLeft(served.Server); }));
  EXPECT_EQ(served.Pool().IdleCount(), 4u);
  EXPECT_EQ(served.Server.PeerReaper()->Running(), 4);
}

TEST(ThreadPool, AThreadIdleTooLongEnds) {
  PooledServer served(TNetThreadMgrPool::kDefaultMaxIdle, 150ms);
  ASSERT_TRUE(served.Exchange());
  ASSERT_TRUE(WaitUntil([&] { return served.Pool().IdleCount() == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return served.Server.PeerReaper()->Running() == 0; }, 3000));
  EXPECT_EQ(served.Pool().IdleCount(), 0u);
  ASSERT_TRUE(served.Exchange());  // a new thread serves the next connection
  EXPECT_EQ(served.DistinctThreads(), 2u);
}

// A thread whose run ended with an error is not reused: it ends as before,
// and the next connection is served all the same.
TEST(ThreadPool, AThreadThatFailedEndsInsteadOfParking) {
  PooledServer served;
  RawClient client(served.Port);
  client.Send("fail\r\n");
  EXPECT_TRUE(client.ReadToClose());
  EXPECT_TRUE(WaitUntil([&] { return served.Server.PeerReaper()->Running() == 0; }));
  EXPECT_EQ(served.Pool().IdleCount(), 0u);
  EXPECT_TRUE(served.Exchange());
}

// Deactivation ends the parked threads at once (not after their idle time),
// and the server serves again from a fresh pool once active again.
TEST(ThreadPool, DeactivationEndsParkedThreadsPromptly) {
  PooledServer served;
  ASSERT_TRUE(served.Exchange());
  ASSERT_TRUE(WaitUntil([&] { return served.Pool().IdleCount() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  served.Server.SetActive(false);
  EXPECT_LT(testsupport::MillisecondsSince(start), 2000);
  EXPECT_EQ(served.Server.PeerReaper()->Running(), 0);
  EXPECT_EQ(served.Pool().IdleCount(), 0u);

  served.Port = testsupport::StartOnLoopback(served.Server);
  EXPECT_TRUE(served.Exchange());
  EXPECT_TRUE(WaitUntil([&] { return served.Pool().IdleCount() == 1; }));
}

// A parked thread handed to a connection that MaxConnections refuses is
// ended and freed by the listener, as a new thread would be.
TEST(ThreadPool, AReusedThreadForARefusedConnectionEndsCleanly) {
  PooledServer served;
  {
    RawClient first(served.Port);
    RawClient second(served.Port);
    ASSERT_TRUE(WaitUntil([&] { return served.Server.PeerThreads.Count() == 2; }));
  }
  ASSERT_TRUE(WaitUntil([&] { return served.Pool().IdleCount() == 2; }));
  served.Server.MaxConnections = 1;
  RawClient holder(served.Port);
  ASSERT_TRUE(WaitUntil([&] { return served.Server.PeerThreads.Count() == 1; }));
  EXPECT_FALSE(served.Exchange("refused"));
  EXPECT_TRUE(WaitUntil([&] { return served.Pool().IdleCount() == 0; }));
  holder.Send("bye\r\n");
  EXPECT_TRUE(holder.ReadToClose());
  EXPECT_TRUE(WaitUntil([&] { return testsupport::OnlyParkedThreadsLeft(served.Server); }));
  EXPECT_EQ(served.Server.PeerReaper()->Running(), 1);
  EXPECT_TRUE(served.Exchange());
}

}  // namespace
