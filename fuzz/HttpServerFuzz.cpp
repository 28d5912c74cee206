// Feeds the input as the bytes a client sends on one connection to the
// uploader's server host (the real HTTP server with the window's settings
// and the download handler behind it) over a queue of two suites in a
// scratch folder. The server runs on 127.0.0.1 and a
// port the system picks, once per process; each input goes over a fresh
// loopback connection, the client then shuts down its sending side and
// reads the reply until the server closes.
//
// Expected: whatever the server answers or refuses (500 for an empty queue,
// errors its connection threads report, a close without an answer). The
// queue is topped up before each input, so requests for archives keep
// reaching the handler. Findings: a crash or sanitizer report, a reply that
// does not start with a status line, a connection the server keeps open
// after the client has finished sending (10 s), a connection thread that
// does not end, and descriptors or threads that pile up from input to input.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "app/UploaderView.h"
#include "fuzz/FuzzSupport.h"
#include "http/TNetHTTPServer.h"
#include "net/TNetThreadMgrPool.h"
#include "net/TNetThreadReaper.h"

namespace {

// The window stand-in: log lines and grid cells go nowhere; the fuzz loop
// drains the dispatcher itself after each input.
class SilentView : public app::UploaderView {
 public:
  void AppendLogLine(const std::string&) override {}
  void SetGridRowCount(int) override {}
  void SetGridCell(int, int, const std::string&) override {}
  void RequestDrain() override {}
};

std::string DescriptorText(const std::string& name) {
  return "MIDlet-1: " + name + ",/icon.png," + name + "\r\nMIDlet-Name: " + name +
         "\r\nMIDlet-Vendor: Fuzz\r\nMIDlet-Version: 1.0\r\nMIDlet-Jar-URL: http://host/" + name +
         ".jar\r\nMIDlet-Jar-Size: 16\r\n";
}

class ServerUnderTest {
 public:
  ServerUnderTest() : Host(View), Core(Host.Core()) {
    Core.SetClock([] { return std::tm{}; });
    auto& folder = fuzzsupport::ScratchFolder::Get();
    for (const char* name : {"First", "Second"}) {
      folder.Write(std::string(name) + ".jad", DescriptorText(name));
      Suites.push_back(folder.Write(std::string(name) + ".jar", "PK\x03\x04 archive bytes"));
    }
    Host.Start("127.0.0.1", 0);
    Port = Host.Port();
    IdleThreads = Host.Server().PeerReaper()->Running();  // the listener
  }

  // Puts back the suites that archive requests took off the queue.
  void TopUpQueue() {
    const std::vector<std::string> queued = Core.QueueEntries();
    for (const std::string& suite : Suites) {
      if (std::find(queued.begin(), queued.end(), suite) == queued.end()) {
        Core.FileAdd(suite);
      }
    }
  }

  // Waits until every connection thread has ended and been joined, or is
  // parked for the next connection (an error a thread reported lives until
  // its very end), then runs the log and grid updates they asked for.
  void Settle() {
    http::TNetHTTPServer& server = Host.Server();
    const std::shared_ptr<net::TNetThreadReaper>& reaper = server.PeerReaper();
    auto& pool = dynamic_cast<net::TNetThreadMgrPool&>(*server.ThreadMgr());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.PeerThreads.IsEmpty() ||
           reaper->Running() > IdleThreads + static_cast<int>(pool.IdleCount())) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "a connection thread did not end\n");
        std::abort();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    reaper->JoinFinished();
    Core.Dispatcher().Drain();
  }

  int Port = 0;

 private:
  SilentView View;
  app::UploaderHost Host;
  app::Uploader& Core;
  std::vector<std::string> Suites;
  int IdleThreads = 0;
};

// A connect interrupted by libFuzzer's timer signal goes on by itself:
// wait until it has finished and tell whether it succeeded.
bool ConnectedAfterSignal(int fd) {
  if (errno != EINTR) {
    return false;
  }
  pollfd wait{fd, POLLOUT, 0};
  while (::poll(&wait, 1, 10000) < 0 && errno == EINTR) {
  }
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
         (wait.revents & POLLOUT) != 0;
}

// Sends the bytes on a new connection, shuts down the sending side and
// reads the reply until the server closes.
std::string Exchange(int port, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::perror("socket");
    std::abort();
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      !ConnectedAfterSignal(fd)) {
    std::perror("connect");
    std::abort();
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;  // libFuzzer's timer signal
    }
    if (n <= 0) {
      break;  // the server closed early; its answer can still be read
    }
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, 100);
    if (ready == 1) {
      char block[16384];
      const ssize_t got = ::recv(fd, block, sizeof block, 0);
      if (got < 0 && errno == EINTR) {
        continue;  // libFuzzer's timer signal
      }
      if (got <= 0) {
        break;  // closed or reset: the exchange is over
      }
      reply.append(block, static_cast<std::size_t>(got));
    } else if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "the server kept the connection open after the client finished\n");
      std::abort();
    }
  }
  ::close(fd);
  return reply;
}

// Open descriptors and threads of the process.
std::size_t Entries(const char* folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++count;
  }
  return count;
}

// Every few hundred inputs: the process holds no more descriptors and
// threads than after the first input, give or take a few in passing.
void CheckNothingGrows() {
  static std::size_t inputs = 0;
  static std::size_t descriptors = 0;
  static std::size_t threads = 0;
  constexpr std::size_t kSlack = 8;
  if (inputs++ % 256 != 0) {
    return;
  }
  const std::size_t nowDescriptors = Entries("/proc/self/fd");
  const std::size_t nowThreads = Entries("/proc/self/task");
  if (inputs == 1) {
    descriptors = nowDescriptors;
    threads = nowThreads;
    return;
  }
  if (nowDescriptors > descriptors + kSlack || nowThreads > threads + kSlack) {
    std::fprintf(stderr, "descriptors %zu (first %zu), threads %zu (first %zu)\n", nowDescriptors,
                 descriptors, nowThreads, threads);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made on first use, so it is destroyed (deactivated, its threads ended)
  // before the process-wide socket stack that it uses.
  static ServerUnderTest server;
  server.TopUpQueue();
  const std::string reply = Exchange(server.Port, fuzzsupport::AsText(data, size));
  server.Settle();
  CheckNothingGrows();
  if (!reply.empty() && reply.rfind("HTTP/1.", 0) != 0) {
    std::fprintf(stderr, "reply without a status line: %.80s\n", reply.c_str());
    std::abort();
  }
  return 0;
}
