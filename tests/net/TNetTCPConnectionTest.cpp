#include "net/TNetTCPConnection.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "net/NetErrors.h"
#include "tests/support/InputSplits.h"
#include "tests/support/LoopbackPair.h"
#include "tests/support/ScriptedIOHandler.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using net::TNetTCPConnection;
using testsupport::MillisecondsSince;

class Connection : public ::testing::Test {
 protected:
  Connection() { Conn.ReadTimeout = 5000; }  // a fault fails the test instead of hanging it

  // Records the size of every block the connection sends.
  void CountSentBlocks() {
    Counter.OnSend = [this](net::TNetConnectionIntercept&, base::TStream& block) {
      SentBlocks.push_back(block.Size());
    };
    Conn.Intercept = &Counter;
  }

  std::vector<std::int64_t> SentBlocks;
  net::TNetConnectionIntercept Counter;  // outlives the connection that uses it
  testsupport::LoopbackPair Pair;
  TNetTCPConnection& Conn = Pair.Server;
};

template <class Error, class Call>
std::string MessageOf(Call call) {
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "(nothing raised)";
}

struct ReadLineCase {
  const char* Name;
  std::string Sent;
  std::string Terminator;
  net::TNetMaxLineAction Action;
  std::string Expected;  // empty: "Max line length exceeded." is raised
  bool Split;
};

const std::string X16383(16383, 'x');
const std::string X16384(16384, 'x');
const std::string X16385(16385, 'x');

const std::vector<ReadLineCase> kReadLineCases = {
    {"CrLfIsDropped", "GET / HTTP/1.0\r\nnext\n", "\n", net::maException, "GET / HTTP/1.0", false},
    {"BareLf", "bare\nnext\n", "\n", net::maException, "bare", false},
    {"EmptyTerminatorIsLf", "x\r\nnext\n", "", net::maException, "x", false},
    {"OtherTerminatorKeepsCr", "a\r|next\n", "|", net::maException, "a\r", false},
    {"CrLfTerminator", "ab\r\nnext\n", "\r\n", net::maException, "ab", false},
    {"CrLfTerminatorKeepsALoneCr", "a\rb\r\r\nnext\n", "\r\n", net::maException, "a\rb\r", false},
    {"MaxLengthLineAccepted", X16384 + "\nnext\n", "\n", net::maException, X16384, false},
    {"OneMoreRaises", X16385 + "\nnext\n", "\n", net::maException, "", false},
    {"CrCountsSo16383PlusCrLfIsTheLongest", X16383 + "\r\nnext\n", "\n", net::maException, X16383,
     false},
    {"MaxLengthPlusCrLfRaises", X16384 + "\r\nnext\n", "\n", net::maException, "", false},
    {"UnterminatedOverlongRaises", X16385, "\n", net::maException, "", false},
    {"SplitReturnsTheFirstMaxLengthBytes", X16384 + "next\n", "\n", net::maSplit, X16384, true},
};

std::string CaseName(const ::testing::TestParamInfo<ReadLineCase>& info) {
  return info.param.Name;
}

// A failure names the case instead of dumping its bytes.
void PrintTo(const ReadLineCase& c, std::ostream* os) {
  *os << c.Name;
}

class ReadLineTable : public Connection, public ::testing::WithParamInterface<ReadLineCase> {};

TEST_P(ReadLineTable, ReturnsTheLineOrRefusesIt) {
  const ReadLineCase& c = GetParam();
  Conn.MaxLineAction = c.Action;
  Pair.PeerSend(c.Sent);
  if (c.Expected.empty()) {
    EXPECT_EQ(MessageOf<net::ENetReadLnMaxLineLengthExceeded>([&] { Conn.ReadLine(c.Terminator); }),
              "Max line length exceeded.");
    return;
  }
  EXPECT_EQ(Conn.ReadLine(c.Terminator), c.Expected);
  EXPECT_EQ(Conn.LineWasSplit, c.Split);
  EXPECT_EQ(Conn.ReadLine(), "next");  // the rest of the input stays readable
}

INSTANTIATE_TEST_SUITE_P(Connection, ReadLineTable, ::testing::ValuesIn(kReadLineCases), CaseName);

// A connection whose peer is a script: the chunks arrive one per receive,
// then the peer ends its input.
struct ScriptedConnection {
  explicit ScriptedConnection(const std::vector<std::string>& chunks) : Peer(chunks) {
    Conn.SetIOHandler(&Peer);
  }
  testsupport::ScriptedIOHandler Peer;  // outlives the connection
  TNetTCPConnection Conn;
};

// What the reader made of the input: the line, whether it was split, and
// the next line; or the message of the error raised.
std::string ReadLineOutcome(const ReadLineCase& c, const std::vector<std::string>& chunks) {
  ScriptedConnection scripted(chunks);
  TNetTCPConnection& conn = scripted.Conn;
  conn.MaxLineAction = c.Action;
  try {
    const std::string line = conn.ReadLine(c.Terminator);
    const bool split = conn.LineWasSplit;
    return "line=" + line + (split ? " (split)" : "") + " next=" + conn.ReadLine();
  } catch (const std::exception& error) {
    return std::string("raised ") + base::ErrorClassName(error) + ": " + error.what();
  }
}

class ReadLineSplits : public ::testing::TestWithParam<ReadLineCase> {};

// However the input is cut into receives, even inside the terminator, the
// reader finds the same line, split flag and rest as with the whole input.
TEST_P(ReadLineSplits, SameResultWhereverTheInputIsCut) {
  const ReadLineCase& c = GetParam();
  const std::string expected =
      c.Expected.empty() ? "raised ENetReadLnMaxLineLengthExceeded: Max line length exceeded."
                         : "line=" + c.Expected + (c.Split ? " (split)" : "") + " next=next";
  EXPECT_EQ(testsupport::SplitsThatDiffer(
                c.Sent, expected,
                [&](const std::vector<std::string>& chunks) { return ReadLineOutcome(c, chunks); }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Connection, ReadLineSplits, ::testing::ValuesIn(kReadLineCases), CaseName);

TEST(ConnectionReceives, ReadLine_FindsATerminatorThatArrivesInTwoReceives) {
  ScriptedConnection scripted({"ab\r", "\ncd\r\n"});
  EXPECT_EQ(scripted.Conn.ReadLine("\r\n"), "ab");
  EXPECT_EQ(scripted.Peer.Receives(), 2);  // the terminator did span both
  EXPECT_EQ(scripted.Conn.ReadLine("\r\n"), "cd");
}

TEST_F(Connection, ReadLine_PeerClosesMidLine_EmptyLineThenGracefulClose) {
  Pair.PeerSend("abc");
  Pair.PeerClose();
  EXPECT_EQ(Conn.ReadLine(), "");
  EXPECT_TRUE(Conn.LineEndedEmpty);
  EXPECT_FALSE(Conn.IsConnected());
  EXPECT_EQ(MessageOf<net::ENetConnClosedGracefully>([&] { Conn.ReadLine(); }),
            "Connection Closed Gracefully.");
}

TEST_F(Connection, ReadLine_ReadTimeoutRaisesAndAnExplicitTimeoutEndsTheLine) {
  Conn.ReadTimeout = 100;
  EXPECT_EQ(MessageOf<net::ENetReadTimeout>([&] { Conn.ReadLine(); }), "Read Timeout");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Conn.ReadLine("\n", 150), "");
  EXPECT_TRUE(Conn.LineEndedEmpty);
  EXPECT_GE(MillisecondsSince(start), 140);
  EXPECT_TRUE(Conn.IsConnected());
}

TEST_F(Connection, ReadBytes_ShortReadRaisesAndKeepsTheBytesQueued) {
  Pair.PeerSend("1234");
  Pair.PeerClose();
  char buffer[10];
  EXPECT_EQ(MessageOf<net::ENetConnClosedGracefully>([&] { Conn.ReadBytes(buffer, 10); }),
            "Connection Closed Gracefully.");
  EXPECT_EQ(std::string(Conn.InputQueue.Memory(), Conn.InputQueue.Length()), "1234");
}

TEST_F(Connection, ReceiveStream_CountedTakesTheCountAndEndsTheStreamThere) {
  const std::string body(100, 'b');
  Pair.PeerSend(body + "tail\n");
  base::TMemoryStream stream(std::string(200, 'o'));  // longer than what comes
  Conn.ReceiveStream(&stream, 100);
  EXPECT_EQ(stream.Memory(), body);
  EXPECT_EQ(Conn.ReadLine(), "tail");
}

TEST_F(Connection, ReceiveStream_LengthPrefixedReadsTheBigEndianCountFirst) {
  Pair.PeerSend(std::string("\0\0\0\5hello!", 10));
  base::TMemoryStream stream;
  Conn.ReceiveStream(&stream);
  EXPECT_EQ(stream.Memory(), "hello");
}

TEST_F(Connection, ReceiveStream_PeerClosesEarly_RaisesAndCutsTheStreamBack) {
  Pair.PeerSend(std::string(60, 'x'));
  Pair.PeerClose();
  base::TMemoryStream stream(std::string(10, 'o'));
  stream.SetPosition(10);
  EXPECT_THROW(Conn.ReceiveStream(&stream, 100), net::ENetConnClosedGracefully);
  EXPECT_EQ(stream.Size(), stream.Position());
  EXPECT_EQ(stream.Memory(), std::string(10, 'o'));
}

TEST_F(Connection, ReceiveStream_UntilClosedTakesEveryByteIncludingQueuedOnes) {
  std::string body(70000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] = static_cast<char>(i % 251);
  }
  Pair.PeerSend("head\n" + body);
  Pair.PeerClose();
  EXPECT_EQ(Conn.ReadLine(), "head");  // brings part of the body into the queue
  base::TMemoryStream stream;
  Conn.ReceiveStream(&stream, -1, true);
  EXPECT_EQ(stream.Memory(), body);
}

// A peer whose channel is found closed right after a given receive, as when
// another thread closes the connection (a server shutting down).
class ClosingAfterReceive : public testsupport::ScriptedIOHandler {
 public:
  ClosingAfterReceive(const std::vector<std::string>& chunks, int closeAfter)
      : ScriptedIOHandler(chunks), CloseAfter(closeAfter) {}
  int ReceiveBytes(void* buffer, int length) override {
    const int got = ScriptedIOHandler::ReceiveBytes(buffer, length);
    if (Receives() == CloseAfter) {
      CloseChannel();
    }
    return got;
  }

 private:
  int CloseAfter;
};

// Two receives fill the queue beyond one block before the close is seen:
// every byte still reaches the stream, and nothing is written past a block.
TEST(ConnectionReceives, ReceiveStream_UntilClosedKeepsMoreThanABlockQueuedAtTheClose) {
  const std::string first(20000, 'f');
  const std::string second(32768, 's');
  ClosingAfterReceive peer({first, second}, 2);
  TNetTCPConnection conn;
  conn.SetIOHandler(&peer);
  base::TMemoryStream stream;
  conn.ReceiveStream(&stream, -1, true);
  EXPECT_EQ(stream.Memory(), first + second);
}

TEST_F(Connection, ReceiveStream_HugeAnnouncedCountReservesNothing) {
  Pair.PeerSend("0123456789");
  Pair.PeerClose();
  base::TMemoryStream stream;
  EXPECT_THROW(Conn.ReceiveStream(&stream, 2000000000), net::ENetConnClosedGracefully);
  EXPECT_LT(stream.Capacity(), 1u << 20);
  EXPECT_LT(Conn.InputQueue.Length(), 1u << 20);
  EXPECT_EQ(stream.Size(), 0);
}

TEST_F(Connection, SendStream_GoesOutInBlocksOfSendBufferSize) {
  CountSentBlocks();
  std::int64_t announced = 0;
  std::int64_t total = 0;
  Conn.OnWorkBegin = [&](net::TNetComponent&, net::TWorkMode, std::int64_t max) {
    announced = max;
  };
  Conn.OnWork = [&](net::TNetComponent&, net::TWorkMode, std::int64_t count) { total = count; };
  std::string bytes(70000, 'z');
  base::TMemoryStream stream(bytes);
  Conn.SendStream(stream);
  EXPECT_EQ(SentBlocks, (std::vector<std::int64_t>{32768, 32768, 4464}));
  EXPECT_EQ(announced, 70000);
  EXPECT_EQ(total, 70000);
  EXPECT_EQ(Pair.PeerReceive(70000), bytes);
}

TEST_F(Connection, WriteQueue_HoldsLinesUntilItsEndThenSendsThemAsOneBlock) {
  CountSentBlocks();
  Conn.BeginWriteQueue(-1);
  Conn.WriteLine("HTTP/1.1 200 OK");
  Conn.WriteLine("Connection: close");
  Conn.WriteLine("");
  EXPECT_TRUE(SentBlocks.empty());
  Conn.EndWriteQueue();
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(SentBlocks, (std::vector<std::int64_t>{static_cast<std::int64_t>(head.size())}));
  EXPECT_EQ(Pair.PeerReceive(head.size()), head);
  EXPECT_FALSE(Conn.WriteQueue);
}

TEST(ConnectionWithoutHandler, EmptyTextSendsNothingOtherTextIsNotConnected) {
  TNetTCPConnection connection;
  EXPECT_NO_THROW(connection.WriteText(""));
  EXPECT_EQ(MessageOf<net::ENetNotConnected>([&] { connection.WriteText("x"); }), "Not Connected");
  EXPECT_FALSE(connection.IsConnected());
}

TEST_F(Connection, WriteToAPeerThatHasGone_RaisesTheSocketErrorAndCloses) {
  Pair.PeerClose();
  const std::string block(65536, 'w');
  int errorNumber = 0;
  for (int attempt = 0; attempt < 200 && errorNumber == 0; ++attempt) {
    try {
      Conn.WriteText(block);
    } catch (const net::ENetSocketError& error) {
      errorNumber = error.ErrorNumber;
    }
  }
  EXPECT_TRUE(errorNumber == 10053 || errorNumber == 10054 || errorNumber == 10058) << errorNumber;
  EXPECT_FALSE(Conn.IsConnected());
}

TEST_F(Connection, CloseSocketOnlyFromAnotherThread_EndsABlockedRead) {
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Conn.CloseSocketOnly();
  });
  auto start = std::chrono::steady_clock::now();
  std::string raised;
  try {
    Conn.ReadLine();
  } catch (const net::ENetConnClosedGracefully& error) {
    raised = error.ClassName();
  } catch (const net::ENetClosedSocket& error) {
    raised = error.ClassName();
  }
  closer.join();
  EXPECT_FALSE(raised.empty());
  EXPECT_LT(MillisecondsSince(start), 1000);
  EXPECT_FALSE(Conn.IsConnected());
}

TEST_F(Connection, ReadLinesUntil_DeliversUndottedLinesUpToTheDelimiter) {
  Pair.PeerSend("Host: a\r\n..dotted\r\n\r\nbody\n");
  std::vector<std::string> lines;
  EXPECT_EQ(Conn.ReadLinesUntil(&lines, "", true), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"Host: a", ".dotted"}));
  EXPECT_EQ(Conn.ReadLine(), "body");
}

TEST_F(Connection, CloseConnection_FreesTheOwnedHandlerAndReportsTheDisconnect) {
  std::vector<std::string> statuses;
  int disconnected = 0;
  Conn.OnStatus = [&](net::TNetComponent&, net::TNetStatus, const std::string& text) {
    statuses.push_back(text);
  };
  Conn.OnDisconnected = [&](TNetTCPConnection&) { ++disconnected; };
  ASSERT_TRUE(Conn.FreeIOHandlerOnClose());
  Conn.CloseConnection();
  EXPECT_EQ(statuses, (std::vector<std::string>{"Disconnecting.", "Disconnected."}));
  EXPECT_EQ(disconnected, 1);
  EXPECT_EQ(Conn.IOHandler(), nullptr);
  EXPECT_FALSE(Conn.IsConnected());
  EXPECT_EQ(Pair.PeerReceive(1), "");  // the peer sees the end
}

TEST_F(Connection, SendFile_SendsTheWholeFileOrRaisesWhenItIsMissing) {
  testsupport::TempDir dir;
  const std::string bytes(50000, 'f');
  const std::string path = dir.Write("suite.jar", bytes);
  EXPECT_EQ(Conn.SendFile(path), 50000);
  EXPECT_EQ(Pair.PeerReceive(50000), bytes);
  const std::string missing = dir.Path("missing.jar");
  EXPECT_EQ(MessageOf<net::ENetFileNotFound>([&] { Conn.SendFile(missing); }),
            "File \"" + missing + "\" not found");
}

// A file goes from the kernel to the socket in parts of 64 KiB and more
// (a copy would go in blocks of SendBufferSize), from the stream's position
// for the size asked, byte for byte, with progress for every part.
TEST_F(Connection, SendStream_AFileGoesOutFromTheKernelInGrowingParts) {
  testsupport::TempDir dir;
  std::string bytes(3 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7919) >> 8);
  }
  base::TFileStream file(dir.Write("suite.jar", bytes), base::FileShare::DenyWrite);
  std::vector<std::int64_t> steps;
  std::int64_t last = 0;
  Conn.OnWork = [&](net::TNetComponent&, net::TWorkMode, std::int64_t count) {
    steps.push_back(count - last);
    last = count;
  };
  file.SetPosition(1000);
  const std::int64_t count = static_cast<std::int64_t>(bytes.size()) - 2000;
  std::string received;
  std::thread peer([&] { received = Pair.PeerReceive(static_cast<std::size_t>(count)); });
  Conn.SendStream(file, false, false, count);
  peer.join();
  EXPECT_EQ(received, bytes.substr(1000, static_cast<std::size_t>(count)));
  EXPECT_EQ(file.Position(), 1000 + count);
  EXPECT_EQ(last, count);
  ASSERT_FALSE(steps.empty());
  EXPECT_GE(steps.front(), 65536);
}

// sendfile has no way to refuse SIGPIPE: a peer that has gone must still
// give the socket error, leave no signal pending and the mask as it was.
TEST_F(Connection, SendStream_AFileToAPeerThatHasGoneRaisesTheErrorAndNoSignal) {
  testsupport::TempDir dir;
  base::TFileStream file(dir.Write("suite.jar", std::string(16 * 1024 * 1024, 'j')),
                         base::FileShare::DenyWrite);
  Pair.PeerClose();
  int errorNumber = 0;
  try {
    Conn.SendStream(file);
  } catch (const net::ENetSocketError& error) {
    errorNumber = error.ErrorNumber;
  }
  EXPECT_TRUE(errorNumber == 10053 || errorNumber == 10054 || errorNumber == 10058) << errorNumber;
  sigset_t pending;
  sigset_t mask;
  ASSERT_EQ(::sigpending(&pending), 0);
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
}

}  // namespace

namespace {

void IgnoreSignal(int) {}

}  // namespace

// A signal that lands while a send waits for room (a handler installed
// without restarting, as libraries and profilers do) must not turn into a
// failed connection: the send goes on and every byte arrives.
TEST_F(Connection, SignalDuringABlockedSend_DoesNotFailTheWrite) {
  struct sigaction action {};
  action.sa_handler = IgnoreSignal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);  // no SA_RESTART

  const std::string bytes(8 * 1024 * 1024, 'x');
  std::string failure;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    try {
      Conn.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()), true);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    done = true;
  });
  // The peer reads nothing yet, so the writer blocks with full buffers.
  for (int i = 0; i < 20 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::pthread_kill(writer.native_handle(), SIGUSR1);
  }
  std::string received = Pair.PeerReceive(bytes.size());
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(received.size(), bytes.size());
}
