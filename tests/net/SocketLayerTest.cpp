/*
 * Tests the socket layer against real loopback sockets. It covers error numbers and their text,
 * dotted-quad parsing and host resolution, binding to one port or to a port range, select over
 * socket sets (including descriptor numbers above 1024), and what a handle does after another
 * thread releases its socket. Each test holds a TNetStackUser, so the shared stack lives as long
 * as the test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "net/NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TNetSocketHandle.h"
#include "net/TNetStack.h"
#include "tests/support/LoopbackPair.h"
#include "tests/support/WaitUntil.h"

namespace {

using net::TNetSocketHandle;
using net::TNetStack;
using testsupport::MillisecondsSince;

// StackUser is declared before Stack, so it is constructed first and the stack already has a user
// when Stack binds to SharedStack().
class SocketLayer : public ::testing::Test {
 protected:
  net::TNetStackUser StackUser;
  TNetStack& Stack = net::SharedStack();
};

// Returns what() of the first Error raised by call. Other exception types propagate. If nothing is
// raised it returns "(nothing raised)", so an EXPECT_EQ on the message fails with readable text.
template <class Error>
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "(nothing raised)";
}

// The text is "Socket Error # N", CRLF, then the number's text. A number with no known text, such
// as 12345, ends right after the CRLF.
TEST_F(SocketLayer, ErrorText_NumberLineThenTheNumbersText) {
  EXPECT_EQ(Stack.ErrorText(10054), "Socket Error # 10054\r\nConnection reset by peer.");
  EXPECT_EQ(Stack.ErrorText(11001), "Socket Error # 11001\r\nHost not found.");
  EXPECT_EQ(Stack.ErrorText(12345), "Socket Error # 12345\r\n");
}

// Several errno values can share one number: EPIPE and ESHUTDOWN both give 10058.
TEST(SocketErrors, ErrnoMapsToTheNumberOfItsName) {
  const std::pair<int, int> cases[] = {
      {ECONNRESET, 10054},   {EADDRINUSE, 10048},   {EACCES, 10013},      {ECONNABORTED, 10053},
      {EINTR, 10004},        {ENOTSOCK, 10038},     {EWOULDBLOCK, 10035}, {ETIMEDOUT, 10060},
      {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065}, {ESHUTDOWN, 10058},   {EPIPE, 10058},
  };
  for (auto [errnoValue, number] : cases) {
    EXPECT_EQ(net::SocketErrorOfErrno(errnoValue), number) << "errno " << errnoValue;
  }
}

// A result of 0 is no error and gives false. For -1, an error whose number is in the ignore list
// gives true and is recorded as the last error number. Any other error is raised as
// ENetSocketError carrying the number and the ErrorText message.
TEST_F(SocketLayer, CheckSocketResult_IgnoresListedErrorsAndRaisesOthers) {
  EXPECT_FALSE(Stack.CheckSocketResult(0));
  errno = EADDRINUSE;
  EXPECT_TRUE(Stack.CheckSocketResult(-1, {10048}));
  EXPECT_EQ(TNetStack::LastErrorNumber(), 10048);
  errno = ECONNRESET;
  try {
    Stack.CheckSocketResult(-1, {10048});
    FAIL() << "no error raised";
  } catch (const net::ENetSocketError& error) {
    EXPECT_EQ(error.ErrorNumber, 10054);
    EXPECT_STREQ(error.what(), "Socket Error # 10054\r\nConnection reset by peer.");
  }
}

// The rejected cases are a part above 255, three or five parts, letters, a host name, an empty
// part and an empty string.
TEST_F(SocketLayer, IsDottedQuad_AcceptsOnlyFourNumbersUpTo255) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true}, {"0.0.0.0", true},    {"255.255.255.255", true}, {"256.1.1.1", false},
      {"1.2.3", false},    {"1.2.3.4.5", false}, {"a.b.c.d", false},        {"localhost", false},
      {"1..2.3", false},   {"", false},
  };
  for (auto [text, expected] : cases) {
    EXPECT_EQ(TNetStack::IsDottedQuad(text), expected) << text;
  }
}

TEST_F(SocketLayer, TextToAddress_RoundTripsAndRejectsNonNumbers) {
  EXPECT_EQ(TNetStack::AddressToText(TNetStack::TextToAddress("10.20.30.40")), "10.20.30.40");
  EXPECT_EQ(TNetStack::ParseAddress("127.0.0.1"), 0x7F000001u);
  EXPECT_THROW(TNetStack::TextToAddress("1.2.3"), base::EConvertError);
}

// "localhost" matches in any case, and a dotted quad comes back unchanged.
TEST_F(SocketLayer, ResolveHostAddress_LocalhostAnyCaseAndDottedQuadsAsGiven) {
  EXPECT_EQ(Stack.ResolveHostAddress("localhost"), "127.0.0.1");
  EXPECT_EQ(Stack.ResolveHostAddress("LocalHost"), "127.0.0.1");
  EXPECT_EQ(Stack.ResolveHostAddress("10.1.2.3"), "10.1.2.3");
}

// A numeric string is taken as the port itself. An unknown name raises ENetInvalidServiceName with
// the name in the message.
TEST_F(SocketLayer, ServicePort_NamesAndNumbersElseInvalidService) {
  EXPECT_EQ(Stack.ServicePort("8080"), 8080);
  EXPECT_EQ(MessageOf<net::ENetInvalidServiceName>([&] { Stack.ServicePort("no-such-svc"); }),
            "no-such-svc is not a valid service.");
}

// Each TNetSocketHandle counts as one stack user only while it exists.
TEST_F(SocketLayer, SharedStack_LivesAsLongAsItsUsers) {
  int before = net::StackUsers();
  {
    TNetSocketHandle handle;
    EXPECT_EQ(net::StackUsers(), before + 1);
  }
  EXPECT_EQ(net::StackUsers(), before);
}

// ListenOnLoopback leaves the handle with a real port above zero. A second bind to that same
// address and port raises ENetCouldNotBindSocket.
TEST_F(SocketLayer, BindLocal_PortZeroGetsAPortAndASecondBindFails) {
  TNetSocketHandle first;
  testsupport::ListenOnLoopback(first);
  EXPECT_GT(first.Port, 0);
  EXPECT_EQ(first.IP, "127.0.0.1");

  TNetSocketHandle second;
  second.OpenSocket();
  second.IP = "127.0.0.1";
  second.Port = first.Port;
  EXPECT_EQ(MessageOf<net::ENetCouldNotBindSocket>([&] { second.BindLocal(); }),
            "Could not bind socket. Address and port are already in use.");
}

// Holds three consecutive free loopback ports, found at run time.
struct PortRun {
  // Stays 0 when no run of three free ports was found in 50 attempts; the test treats 0 as
  // failure.
  int First = 0;
  TNetSocketHandle Holders[3];

  // Each attempt binds base, base+1 and base+2 (for example 31000 to 31002), stopping at the first
  // TryBindOnce failure. A failed attempt releases all three holders before the next random base
  // is tried, so no partial run stays bound.
  PortRun() {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> bases(20000, 60000);
    for (int attempt = 0; attempt < 50 && First == 0; ++attempt) {
      int base = bases(random);
      bool all = true;
      for (int i = 0; i < 3 && all; ++i) {
        Holders[i].OpenSocket();
        Holders[i].IP = "127.0.0.1";
        Holders[i].Port = base + i;
        all = Holders[i].TryBindOnce();
      }
      if (all) {
        First = base;
      } else {
        for (TNetSocketHandle& holder : Holders) {
          holder.ReleaseSocket();
        }
      }
    }
  }
};

// With min released and the top two still held, min is the only free port, so the range bind must
// land there. Then all three ports are busy, and a second handle gets ENetCanNotBindPortInRange
// naming the range.
TEST_F(SocketLayer, BindLocal_PortRangeTakesTheHighestFreePort) {
  PortRun run;
  ASSERT_NE(run.First, 0) << "no free run of three ports";
  const int min = run.First;
  const int max = run.First + 2;
  run.Holders[0].ReleaseSocket();  // the top two stay busy

  TNetSocketHandle handle;
  handle.OpenSocket();
  handle.IP = "127.0.0.1";
  handle.ClientPortMin = min;
  handle.ClientPortMax = max;
  handle.BindLocal();
  EXPECT_EQ(handle.Port, min);

  TNetSocketHandle none;
  none.OpenSocket();
  none.IP = "127.0.0.1";
  none.ClientPortMin = min;
  none.ClientPortMax = max;
  EXPECT_EQ(
      MessageOf<net::ENetCanNotBindPortInRange>([&] { none.BindLocal(); }),
      "Can not bind in port range (" + std::to_string(min) + " - " + std::to_string(max) + ")");
}

// The message reports the bounds in the order they were set, min first.
TEST_F(SocketLayer, BindLocal_RangeWithMinAboveMaxIsInvalid) {
  TNetSocketHandle handle;
  handle.OpenSocket();
  handle.ClientPortMin = 6000;
  handle.ClientPortMax = 5000;
  EXPECT_EQ(MessageOf<net::ENetInvalidPortRange>([&] { handle.BindLocal(); }),
            "Invalid Port Range (6000 - 5000)");
}

// The option is given with the classic numbers and read back with this platform's
// SOL_SOCKET/SO_REUSEADDR, so SetOption must translate them. The unknown option 0x7777 must raise
// ENetSocketError.
TEST_F(SocketLayer, SetOption_ClassicSocketLevelNumbersReachThisPlatformsOptions) {
  TNetSocketHandle handle;
  handle.OpenSocket();
  const int on = 1;
  handle.SetOption(65535, 4, &on, sizeof on);  // socket level, address reuse
  int value = 0;
  socklen_t length = sizeof value;
  ASSERT_EQ(::getsockopt(handle.SocketId(), SOL_SOCKET, SO_REUSEADDR, &value, &length), 0);
  EXPECT_EQ(value, 1);
  EXPECT_THROW(handle.SetOption(65535, 0x7777, &on, sizeof on), net::ENetSocketError);
}

// The handle never opened a socket, and waiting on it raises a graceful close instead of a socket
// error.
TEST_F(SocketLayer, WaitReadable_WithoutSocketIsAGracefulClose) {
  TNetSocketHandle handle;
  EXPECT_EQ(MessageOf<net::ENetConnClosedGracefully>([&] { handle.WaitReadable(10); }),
            "Connection Closed Gracefully.");
}

// The list holds descriptors 0 to 63. Both adding a 65th and reading index 64 raise
// ENetStackSetSizeExceeded.
TEST_F(SocketLayer, SocketList_SixtyFifthSocketExceedsTheSet) {
  net::TNetSocketList list;
  for (int socket = 0; socket < 64; ++socket) {
    list.Add(socket);
  }
  EXPECT_EQ(MessageOf<net::ENetStackSetSizeExceeded>([&] { list.Add(64); }), "Set Size Exceeded.");
  EXPECT_THROW(list.Items(64), net::ENetStackSetSizeExceeded);
}

// With nothing sent, the wait must last about its full 300 ms (10 ms of slack) but well under 2 s.
// After one byte arrives, it must report readable.
TEST_F(SocketLayer, SockSelect_WaitsItsTimeoutThenReportsTheReadySocket) {
  testsupport::LoopbackPair pair;
  TNetSocketHandle& server = *pair.Server.SocketHandler()->Binding();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(server.WaitReadable(300));
  EXPECT_GE(MillisecondsSince(start), 290);
  EXPECT_LT(MillisecondsSince(start), 2000);
  pair.PeerSend("x");
  EXPECT_TRUE(server.WaitReadable(2000));
}

// The server's socket is duplicated to a number of at least 1400, beyond the 1024 slots a plain
// fd_set holds. The test is skipped when the soft limit is below 1500. SockSelect must report one
// ready socket and keep that high number in the list. The duplicate belongs to the test, which
// closes it.
TEST_F(SocketLayer, SockSelect_WorksWithDescriptorNumbersAbove1024) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 1500) {
    GTEST_SKIP() << "descriptor limit below 1500";
  }
  testsupport::LoopbackPair pair;
  int high = ::fcntl(pair.Server.SocketHandler()->Binding()->SocketId(), F_DUPFD_CLOEXEC, 1400);
  ASSERT_GE(high, 1400);
  pair.PeerSend("x");
  net::TNetSocketList read;
  read.Add(high);
  EXPECT_EQ(Stack.SockSelect(&read, nullptr, 2000, nullptr), 1);
  EXPECT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Items(0), high);
  ::close(high);
}

// A wait on a handle is woken when another thread releases its socket.
void ExpectReleaseWakes(TNetSocketHandle& handle) {
  auto start = std::chrono::steady_clock::now();
  // The 100 ms delay lets the wait start first. The release must then end a 5000 ms wait in under
  // 1000 ms and leave the handle without a socket.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    handle.ReleaseSocket();
  });
  handle.WaitReadable(5000);
  long long waited = MillisecondsSince(start);
  closer.join();
  EXPECT_LT(waited, 1000);
  EXPECT_FALSE(handle.HasSocket());
}

TEST_F(SocketLayer, ReleaseFromAnotherThread_WakesAWaitOnAConnection) {
  testsupport::LoopbackPair pair;
  ExpectReleaseWakes(*pair.Server.SocketHandler()->Binding());
}

TEST_F(SocketLayer, ReleaseFromAnotherThread_WakesAWaitOnAListener) {
  TNetSocketHandle listener;
  testsupport::ListenOnLoopback(listener);
  ExpectReleaseWakes(listener);
}

// The receive blocks in its own thread with no data coming. Releasing the socket must make it
// return within 2 s with a result of zero or less.
TEST_F(SocketLayer, ReleaseFromAnotherThread_WakesABlockedReceive) {
  testsupport::LoopbackPair pair;
  TNetSocketHandle& server = *pair.Server.SocketHandler()->Binding();
  const int descriptor = server.SocketId();
  auto receiving = std::async(std::launch::async, [&] {
    char byte = 0;
    return server.ReceiveBytes(&byte, 1, 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.ReleaseSocket();
  ASSERT_EQ(receiving.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_LE(receiving.get(), 0);
  // The last user has left, so the descriptor is closed now.
  EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
}

// After the release, the next new descriptor takes the old number. The old handle must then fail
// with 10038 on receive, fail on send and raise on wait, never reading or writing the new socket.
// The six bytes sent to it stay unread, and nothing reaches the other end.
TEST_F(SocketLayer, ReleasedHandle_NeverUsesADescriptorNumberGivenToANewSocket) {
  testsupport::LoopbackPair pair;
  TNetSocketHandle& old = *pair.Server.SocketHandler()->Binding();
  const int oldNumber = old.SocketId();
  old.ReleaseSocket();

  int fresh[2];  // new descriptors take the lowest free numbers
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fresh), 0);
  ASSERT_TRUE(fresh[0] == oldNumber || fresh[1] == oldNumber) << "number not reused";
  int reused = fresh[0] == oldNumber ? fresh[0] : fresh[1];
  int other = reused == fresh[0] ? fresh[1] : fresh[0];
  ASSERT_EQ(::send(other, "secret", 6, 0), 6);

  char buffer[16] = {};
  EXPECT_EQ(old.ReceiveBytes(buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(Stack.LastSocketError(), 10038);
  EXPECT_EQ(old.SendBytes("x", 1, 0), -1);
  EXPECT_THROW(old.WaitReadable(0), net::ENetConnClosedGracefully);
  EXPECT_EQ(::recv(reused, buffer, sizeof buffer, MSG_DONTWAIT), 6);  // still unread
  EXPECT_EQ(::recv(other, buffer, sizeof buffer, MSG_DONTWAIT), -1);  // nothing sent to it
  ::close(fresh[0]);
  ::close(fresh[1]);
}

// The accepted handle gets the listener's address and port as its local side and the client's port
// as its remote side. Accepting from a released listener returns false with 10038 instead of
// raising.
TEST_F(SocketLayer, AcceptFrom_FillsBothAddressesAndIgnoresAClosedListener) {
  TNetSocketHandle listener;
  testsupport::ListenOnLoopback(listener);
  TNetSocketHandle client;
  testsupport::ConnectTo(client, listener.Port);
  TNetSocketHandle accepted;
  ASSERT_TRUE(accepted.AcceptFrom(listener));
  EXPECT_EQ(accepted.IP, "127.0.0.1");
  EXPECT_EQ(accepted.Port, listener.Port);
  EXPECT_EQ(accepted.RemoteIP, "127.0.0.1");
  EXPECT_EQ(accepted.RemotePort, client.Port);

  listener.ReleaseSocket();
  EXPECT_FALSE(accepted.AcceptFrom(listener));
  EXPECT_EQ(TNetStack::LastErrorNumber(), 10038);
}

}  // namespace
