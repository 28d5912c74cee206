/*
 * Runs the TCP server end to end over loopback. Each test sets handlers or properties on the
 * fixture's server, activates it, talks to it through raw socket clients, and checks replies,
 * event order and the cleanup of peer threads. Server events fire on peer and listener threads, so
 * tests record them in the locked EventLog and poll it, or the server's thread lists, with
 * WaitUntil instead of reading once. Gate holds a peer thread inside OnExecute so that
 * deactivation and destruction can be tried while a connection is still busy.
 */
#include "net/TNetTCPServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "net/NetErrors.h"
#include "net/TNetServerIOHandlerSocket.h"
#include "tests/support/PortReservation.h"
#include "tests/support/RawClient.h"
#include "tests/support/StartOnLoopback.h"
#include "tests/support/WaitUntil.h"

namespace {

using net::TNetPeerThread;
using net::TNetTCPServer;
using testsupport::MillisecondsSince;
using testsupport::RawClient;
using testsupport::WaitUntil;

// What the server's peer-thread events saw, recorded from any thread.
struct EventLog {
  // Locks because peer threads of different connections can report at the same moment.
  void Add(const std::string& entry) {
    std::lock_guard lock(Guard);
    Entries.push_back(entry);
  }
  // Returns a copy made under the lock, so callers can scan it while server threads keep adding.
  std::vector<std::string> Snapshot() {
    std::lock_guard lock(Guard);
    return Entries;
  }
  // Scans a single snapshot, so an entry added afterwards is missed; callers first wait until the
  // peers are gone.
  bool Contains(const std::string& entry) {
    auto entries = Snapshot();
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }
  std::mutex Guard;
  std::vector<std::string> Entries;
};

// A gate a peer thread waits at until the test opens it.
struct Gate {
  // The predicate covers spurious wakeups and a Release that came before Wait, since Open stays
  // true once set.
  void Wait() {
    std::unique_lock lock(Guard);
    Opened.wait(lock, [this] { return Open; });
  }
  void Release() {
    std::lock_guard lock(Guard);
    Open = true;
    Opened.notify_all();
  }
  std::mutex Guard;
  std::condition_variable Opened;
  bool Open = false;
};

// Answers each line with "echo " and the line.
void Echo(TNetPeerThread& thread) {
  // Handles one line per call; the trace test allows OnExecute to fire several times on one
  // connection, answering one line each time.
  std::string line = thread.PeerConnection()->ReadLine();
  thread.PeerConnection()->WriteLine("echo " + line);
}

class ServerTest : public ::testing::Test {
 protected:
  ServerTest() {
    // Set in the fixture so that any test that keeps it logs "exception <class>: <message>", the
    // form the Contains checks look for.
    Server.OnException = [this](TNetPeerThread&, const std::exception& error) {
      Log.Add(std::string("exception ") + base::ErrorClassName(error) + ": " + error.what());
    };
  }

  // Activates the server on 127.0.0.1 and a port the system picks.
  int Start() { return testsupport::StartOnLoopback(Server); }

  // Peer threads remove themselves after the client already sees the close, so this waits rather
  // than checks once.
  bool PeersGone() {
    return WaitUntil([this] { return Server.PeerThreads.IsEmpty(); });
  }

  EventLog Log;  // outlives the server whose events write to it
  TNetTCPServer Server;
};

// Records the bindings as they are when listening is about to start.
class RecordingIOHandler : public net::TNetServerIOHandlerSocket {
 public:
  // Holds a reference to the server, which must stay alive while this handler is installed.
  explicit RecordingIOHandler(TNetTCPServer& server) : Server(server) {}
  void PrepareListening() override {
    // Each binding becomes "IP:Port", so a binding with an empty IP and port 8080 is recorded as
    // ":8080".
    for (int i = 0; i < Server.Bindings().Count(); ++i) {
      Seen.push_back(Server.Bindings().Item(i).IP + ":" +
                     std::to_string(Server.Bindings().Item(i).Port));
    }
  }
  TNetTCPServer& Server;
  std::vector<std::string> Seen;
};

// Checks the defaults, then that activating with no bindings adds one binding with the default
// port, and that this binding survives deactivation.
TEST_F(ServerTest, Activation_EmptyBindingsListenOnDefaultPortOnEveryAddress) {
  EXPECT_EQ(Server.ListenQueue, 15);
  EXPECT_EQ(Server.TerminateWaitTime, 5000);
  EXPECT_EQ(Server.MaxConnections, 0);
  EXPECT_EQ(Server.ReuseSocket, net::rsOSDependent);
  EXPECT_FALSE(Server.Active());

  const testsupport::PortReservation reserved;
  const int port = reserved.Port();
  RecordingIOHandler handler(Server);
  Server.SetIOHandler(&handler);
  Server.SetDefaultPort(port);
  Server.OnExecute = Echo;
  Server.SetActive(true);
  ASSERT_TRUE(Server.Active());
  // One entry with nothing before the colon: activation added a single binding with an empty IP,
  // and the loopback client below still reaches it.
  EXPECT_EQ(handler.Seen, std::vector<std::string>{":" + std::to_string(port)});
  {
    RawClient client(port);  // reachable through 127.0.0.1
    EXPECT_TRUE(client.Send("hi\r\n"));
    EXPECT_EQ(client.ReadUntil("\r\n"), "echo hi\r\n");
  }
  // The binding added at activation stays after deactivation, so activating again reuses it
  // instead of adding a second one.
  Server.SetActive(false);
  ASSERT_EQ(Server.Bindings().Count(), 1);
  EXPECT_EQ(Server.Bindings().Item(0).Port, port);

  // The server closed that connection itself, so its port has one in
  // TIME_WAIT: listening again on it must still work.
  Server.SetActive(true);
  EXPECT_TRUE(Server.Active());
  EXPECT_EQ(Server.Bindings().Count(), 1);
  Server.SetActive(false);  // before the handler it refers to goes
}

// A second server binds a free port and then the first server's port. The second bind fails, and a
// third server then proves that the first binding was undone.
TEST_F(ServerTest, Activation_PortInUseRaisesBindErrorAndListensNowhere) {
  const int taken = Start();
  const testsupport::PortReservation reserved;  // nobody else takes it meanwhile
  const int free = reserved.Port();
  TNetTCPServer second;
  // The free port comes first, so it is already listening when the bind on the taken port fails.
  for (int port : {free, taken}) {
    net::TNetSocketHandle& binding = second.Bindings().Add();
    binding.IP = "127.0.0.1";
    binding.Port = port;
  }
  try {
    second.SetActive(true);
    FAIL() << "activation on a port in use succeeded";
  } catch (const net::ENetCouldNotBindSocket& error) {
    EXPECT_STREQ(error.what(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(second.Active());
  // The binding that had worked no longer listens: its port is free again.
  TNetTCPServer third;
  third.Bindings().Add().IP = "127.0.0.1";
  third.Bindings().Item(0).Port = free;
  EXPECT_NO_THROW(third.SetActive(true));
}

// During loading SetActive only records the request and adds no binding. Loaded applies it, and
// the default binding appears then.
TEST_F(ServerTest, Loading_RecordsActiveUntilLoaded) {
  const testsupport::PortReservation reserved;
  Server.BeginLoading();
  Server.SetDefaultPort(reserved.Port());
  Server.SetActive(true);
  EXPECT_FALSE(Server.Active());
  EXPECT_EQ(Server.Bindings().Count(), 0);
  Server.Loaded();
  EXPECT_TRUE(Server.Active());
  EXPECT_EQ(Server.Bindings().Count(), 1);
}

// Each connection's events, in order, kept with the connection.
struct Trace : net::TNetAttachedData {
  // Filled only by this connection's own peer thread, so note needs no lock.
  std::vector<std::string> Events;
  // Starts true and is ANDed on each event, so one event on the test thread makes it false for
  // good.
  bool OnPeerThreadOnly = true;
};

TEST_F(ServerTest, Echo_HundredClientsAtOnceEachGetTheirOwnAnswer) {
  const std::thread::id testThread = std::this_thread::get_id();
  std::mutex tracesGuard;
  std::vector<Trace> traces;
  auto note = [testThread](TNetPeerThread& thread, const char* event) {
    // Relies on OnConnect having stored a Trace before any other event fires on this connection.
    auto& trace = static_cast<Trace&>(*thread.AttachedData);
    trace.Events.push_back(event);
    trace.OnPeerThreadOnly &= std::this_thread::get_id() != testThread;
  };
  Server.OnConnect = [&](TNetPeerThread& thread) {
    thread.AttachedData = std::make_unique<Trace>();
    note(thread, "connect");
  };
  Server.OnExecute = [&](TNetPeerThread& thread) {
    note(thread, "execute");
    Echo(thread);
  };
  Server.OnDisconnect = [&](TNetPeerThread& thread) {
    note(thread, "disconnect");
    std::lock_guard lock(tracesGuard);
    // Copied under the lock because disconnects of many connections run at once, and the attached
    // data may not outlive the thread.
    traces.push_back(static_cast<Trace&>(*thread.AttachedData));
  };
  Server.ListenQueue = 128;  // 100 connects at once would overflow 15 and wait for SYN retries
  const int port = Start();

  constexpr int kClients = 100;
  std::vector<std::string> answers(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    // Each client writes only its own slot of answers, and every thread is joined before the slots
    // are read.
    clients.emplace_back([&answers, port, i] {
      RawClient client(port);
      EXPECT_TRUE(client.Send("client " + std::to_string(i) + "\r\n"));
      answers[static_cast<std::size_t>(i)] = client.ReadUntil("\r\n");
    });
  }
  for (std::thread& client : clients) {
    client.join();
  }
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(answers[static_cast<std::size_t>(i)], "echo client " + std::to_string(i) + "\r\n");
  }
  // The traces are complete only once every peer thread has gone, since each one is appended at
  // its disconnect.
  ASSERT_TRUE(PeersGone());
  std::lock_guard lock(tracesGuard);
  ASSERT_EQ(traces.size(), static_cast<std::size_t>(kClients));
  for (const Trace& trace : traces) {
    ASSERT_GE(trace.Events.size(), 3u);
    EXPECT_EQ(trace.Events.front(), "connect");
    EXPECT_EQ(trace.Events.back(), "disconnect");
    // Every event between the first and the last must be an execute.
    for (std::size_t i = 1; i + 1 < trace.Events.size(); ++i) {
      EXPECT_EQ(trace.Events[i], "execute");
    }
    EXPECT_TRUE(trace.OnPeerThreadOnly);
  }
}

// With no peer thread class the listener cannot make a thread for an accepted connection. It
// closes that connection, reports to OnListenException and keeps accepting, as the second client
// shows.
TEST_F(ServerTest, ListenerFailure_GoesToOnListenExceptionAndAcceptingGoesOn) {
  Server.PeerThreadClass = nullptr;
  Server.OnListenException = [this](net::TNetListenerThread&, const std::exception& error) {
    Log.Add(std::string("listen ") + error.what());
  };
  const int port = Start();
  for (int i = 0; i < 2; ++i) {
    RawClient client(port);
    EXPECT_TRUE(client.ReadToClose());  // the half-made connection is freed
  }
  // The event fires just after the connection is freed.
  EXPECT_TRUE(WaitUntil([&] {
    auto entries = Log.Snapshot();
    // Exactly two reports, one per client, shows that the first failure did not stop the listener.
    return std::count(entries.begin(), entries.end(), "listen Thread Class Not Specified.") == 2;
  }));
  EXPECT_TRUE(Server.PeerThreads.IsEmpty());
  // No half-made peer thread stays registered with the server or with its thread manager.
  EXPECT_TRUE(Server.ThreadMgr()->ManagedThreads.IsEmpty());
}

// Code and Text configure MaxConnectionReply; Wire is the exact bytes the refused client should
// get before the close.
struct MaxConnectionCase {
  const char* Name;
  int Code;
  std::vector<std::string> Text;
  std::string Wire;
};

class MaxConnections : public ServerTest,
                       public ::testing::WithParamInterface<MaxConnectionCase> {};

TEST_P(MaxConnections, ThirdClientGetsTheReplyAndIsClosedThenAcceptingGoesOn) {
  Server.MaxConnections = 2;
  // For 421 with lines "Too many" and "connections", the first line goes out as "421-" and the
  // last as "421 ". Code 0 with no text sends nothing at all.
  Server.MaxConnectionReply.SetNumericCode(GetParam().Code);
  Server.MaxConnectionReply.Text = GetParam().Text;
  Server.OnExecute = Echo;
  const int port = Start();
  auto first = std::make_unique<RawClient>(port);
  RawClient second(port);
  // Both must be registered before the third connects, or the third might be counted as one of the
  // two.
  ASSERT_TRUE(WaitUntil([&] { return Server.PeerThreads.Count() == 2; }));

  RawClient third(port);
  EXPECT_TRUE(third.ReadToClose());
  EXPECT_EQ(third.Take(), GetParam().Wire);

  // Closing the first client frees a slot, so a fourth connection is served normally.
  first.reset();
  ASSERT_TRUE(WaitUntil([&] { return Server.PeerThreads.Count() == 1; }));
  RawClient fourth(port);
  EXPECT_TRUE(fourth.Send("again\r\n"));
  EXPECT_EQ(fourth.ReadUntil("\r\n"), "echo again\r\n");
}

INSTANTIATE_TEST_SUITE_P(Reply, MaxConnections,
                         ::testing::Values(MaxConnectionCase{"Set",
                                                             421,
                                                             {"Too many", "connections"},
                                                             "421-Too many\r\n421 connections\r\n"},
                                           MaxConnectionCase{"NotSet", 0, {}, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ServerTest, Reset_ReportsSocketError10054AndThePeerThreadFreesItself) {
  std::atomic<int> errorNumber{0};
  std::atomic<bool> connected{false};
  std::atomic<bool> closedAtDisconnect{false};
  Server.OnConnect = [&](TNetPeerThread&) { connected = true; };
  Server.OnExecute = Echo;
  Server.OnException = [&](TNetPeerThread&, const std::exception& error) {
    // Other exception types leave errorNumber at 0, so the check below fails unless a socket error
    // came through.
    if (auto* socketError = dynamic_cast<const net::ENetSocketError*>(&error)) {
      errorNumber = socketError->ErrorNumber;
    }
  };
  Server.OnDisconnect = [&](TNetPeerThread& thread) {
    // Records whether the connection was already closed by the time OnDisconnect ran.
    closedAtDisconnect = !thread.PeerConnection()->IsConnected();
  };
  const int port = Start();
  RawClient client(port);
  // Waits for OnConnect so the reset hits a connection the server has already handed to a peer
  // thread.
  ASSERT_TRUE(WaitUntil([&] { return connected.load(); }));
  client.Reset();

  ASSERT_TRUE(PeersGone());
  EXPECT_EQ(errorNumber, 10054);
  EXPECT_TRUE(closedAtDisconnect);
  EXPECT_TRUE(Server.ThreadMgr()->ManagedThreads.IsEmpty());
  // The peer thread frees itself through the reaper, whose count drops to zero once it is done.
  EXPECT_TRUE(WaitUntil([&] { return Server.PeerReaper()->Running() == 0; }));
}

// With no OnExecute set, the peer thread raises ENetNoExecuteSpecified, which the fixture logs,
// and the client sees the connection close.
TEST_F(ServerTest, NoExecuteHandler_ReportsNoExecuteHandlerFoundAndCloses) {
  const int port = Start();
  RawClient client(port);
  EXPECT_TRUE(client.ReadToClose());
  ASSERT_TRUE(PeersGone());
  EXPECT_TRUE(Log.Contains("exception ENetNoExecuteSpecified: No execute handler found."));
}

// Three idle clients are closed by deactivation in 250 to 999 ms, well below the default
// TerminateWaitTime of 5000.
TEST_F(ServerTest, Deactivation_ClosesIdleConnectionsWithinOneRound) {
  Server.OnExecute = Echo;
  const int port = Start();
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<RawClient>(port));
  }
  ASSERT_TRUE(WaitUntil([&] { return Server.PeerThreads.Count() == 3; }));
  auto start = std::chrono::steady_clock::now();
  Server.SetActive(false);
  long long took = MillisecondsSince(start);
  EXPECT_GE(took, 250);
  EXPECT_LT(took, 1000);
  EXPECT_FALSE(Server.Active());
  EXPECT_TRUE(Server.PeerThreads.IsEmpty());
  // Deactivation frees the thread manager the server owned.
  EXPECT_EQ(Server.ThreadMgr(), nullptr);  // the owned manager is gone
  for (auto& client : clients) {
    EXPECT_TRUE(client->ReadToClose());
  }
}

// With TerminateWaitTime of 100, below the 250 ms the previous test sees as a minimum,
// deactivation has to return in under 200 ms.
TEST_F(ServerTest, Deactivation_WaitBelowOneRoundDoesNotWait) {
  Server.TerminateWaitTime = 100;
  Start();
  auto start = std::chrono::steady_clock::now();
  Server.SetActive(false);
  EXPECT_LT(MillisecondsSince(start), 200);
  EXPECT_FALSE(Server.Active());
}

// A peer held at the gate outlasts the 500 ms wait. Deactivation throws the timeout but leaves the
// server active and still owning its thread manager. Once the gate opens, a second deactivation
// completes.
TEST_F(ServerTest, Deactivation_StuckPeerRaisesTimeoutAndKeepsThreadManager) {
  Gate gate;
  std::atomic<bool> inside{false};
  Server.OnExecute = [&](TNetPeerThread&) {
    inside = true;
    gate.Wait();
  };
  Server.TerminateWaitTime = 500;
  const int port = Start();
  RawClient client(port);
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));

  auto start = std::chrono::steady_clock::now();
  try {
    Server.SetActive(false);
    ADD_FAILURE() << "no timeout";
  } catch (const net::ENetTerminateThreadTimeout& error) {
    EXPECT_STREQ(error.what(), "Terminate Thread Timeout");
  }
  EXPECT_GE(MillisecondsSince(start), 500);
  EXPECT_TRUE(Server.Active());
  EXPECT_TRUE(Server.OwnsThreadMgr());
  EXPECT_TRUE(client.ReadToClose());  // its socket was closed all the same

  gate.Release();
  Server.SetActive(false);
  EXPECT_FALSE(Server.Active());
  EXPECT_EQ(Server.ThreadMgr(), nullptr);
}

// Even with TerminateWaitTime 0, destroying the server blocks until the held peer finishes. The
// gate is opened from another thread because reset blocks the test thread.
TEST_F(ServerTest, Destruction_WaitsForAPeerThatEndsLate) {
  Gate gate;
  std::atomic<bool> inside{false};
  std::atomic<bool> disconnected{false};
  auto server = std::make_unique<TNetTCPServer>();
  server->TerminateWaitTime = 0;
  server->OnExecute = [&](TNetPeerThread&) {
    inside = true;
    gate.Wait();
  };
  server->OnDisconnect = [&](TNetPeerThread&) { disconnected = true; };
  RawClient client(testsupport::StartOnLoopback(*server));
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    gate.Release();
  });
  server.reset();  // must not return while the peer still runs
  EXPECT_TRUE(disconnected);
  opener.join();
}

// The command handlers of a small line protocol.
class CommandServer : public ServerTest {
 protected:
  // Replies come from different sources: Greeting on connect, ReplyTexts supplying "Bye" for
  // QUIT's code-only 221, ReplyExceptionCode 500 with the thrown message when a handler throws,
  // and ReplyUnknownCommand for lines that match no handler.
  CommandServer() {
    Server.Greeting = net::TNetRFCReply(220, {"Ready"});
    Server.ReplyTexts.Add(221, {"Bye"});
    Server.ReplyExceptionCode = 500;
    Server.ReplyUnknownCommand = net::TNetRFCReply(502, {"Unknown"});
    Handler("HELO").ReplyNormal = net::TNetRFCReply(250, {"Hello"});
    net::TNetCommandHandler& echo = Handler("ECHO");
    echo.OnCommand = [](net::TNetCommand& command) {
      std::string joined;
      for (const std::string& param : command.Params) {
        // Joins the parameters with '|'. "ECHO a  b" gives "a|b", so the double space yields no
        // empty parameter.
        joined += (joined.empty() ? "" : "|") + param;
      }
      command.Reply = net::TNetRFCReply(200, {joined});
    };
    net::TNetCommandHandler& list = Handler("LIST");
    list.ReplyNormal = net::TNetRFCReply(200, {"list follows"});
    // The expected wire shows the lone "." sent as "..", ".b" sent unchanged, and a final "."
    // ending the list.
    list.Response = {"a", ".", ".b"};
    Handler("FAIL").OnCommand = [](net::TNetCommand&) { throw base::Exception("boom"); };
    net::TNetCommandHandler& quit = Handler("QUIT");
    quit.ReplyNormal.SetNumericCode(221);
    quit.Disconnect = true;
    Server.OnBeforeCommandHandler = [this](TNetTCPServer&, const std::string& line,
                                           TNetPeerThread&) { Log.Add("before " + line); };
    Server.OnAfterCommandHandler = [this](TNetTCPServer&, TNetPeerThread&) { Log.Add("after"); };
  }

  // Adds a handler for one command word and returns it so the caller can configure it.
  net::TNetCommandHandler& Handler(const std::string& command) {
    net::TNetCommandHandler& handler = Server.CommandHandlers.Add();
    handler.Command = command;
    return handler;
  }
};

TEST_F(CommandServer, LinesFireTheirCommandsAndGetTheirReplies) {
  RawClient client(Start());
  // "helo" below matches the HELO handler, so command words match regardless of case.
  EXPECT_EQ(client.ReadUntil("\r\n"), "220 Ready\r\n");
  const std::pair<std::string, std::string> exchanges[] = {
      {"helo", "250 Hello\r\n"},
      {"ECHO a  b", "200 a|b\r\n"},
      {"LIST", "200 list follows\r\na\r\n..\r\n.b\r\n.\r\n"},
      {"NOPE", "502 Unknown\r\n"},
      {"FAIL", "500 boom\r\n"},
  };
  for (const auto& [line, reply] : exchanges) {
    EXPECT_TRUE(client.Send(line + "\r\n"));
    // Reads up to the whole expected reply, so the multi-line LIST answer is consumed before the
    // next line is sent.
    EXPECT_EQ(client.ReadUntil(reply), reply) << line;
  }
  EXPECT_TRUE(client.Send("QUIT\r\n"));
  EXPECT_TRUE(client.ReadToClose());
  EXPECT_EQ(client.Take(), "221 Bye\r\n");
  ASSERT_TRUE(PeersGone());
  auto entries = Log.Snapshot();
  // Six lines were sent, counting NOPE, FAIL and QUIT, so OnAfterCommandHandler runs after unknown
  // and failing commands as well.
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "after"), 6);
  EXPECT_TRUE(Log.Contains("before ECHO a  b"));
}

// A line that matches no handler, with no ReplyUnknownCommand set, raises ENetTCPServerError and
// the connection closes.
TEST_F(ServerTest, UnknownCommandWithoutReply_RaisesNoCommandHandlerFound) {
  Server.CommandHandlers.Add().Command = "X";
  RawClient client(Start());
  EXPECT_TRUE(client.Send("Y\r\n"));
  EXPECT_TRUE(client.ReadToClose());
  ASSERT_TRUE(PeersGone());
  EXPECT_TRUE(Log.Contains("exception ENetTCPServerError: No command handler found."));
}

}  // namespace
