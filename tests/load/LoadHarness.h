// The uploader as its main window hosts it, for load and fault tests: a
// queue of suites in a temporary folder, the core with a stand-in window,
// the download handler, and the HTTP server with the window's settings on
// 127.0.0.1 and a port the system picks. Also: raw exchanges with it, and
// the process's open descriptors, threads and resident memory.
//
// Threading: construct, drain and destroy on the test's main thread; the
// exchanges may run on any number of client threads at once.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "base/Exception.h"
#include "http/TNetHTTPServer.h"
#include "tests/app/FakeView.h"
#include "tests/e2e/HandsetClient.h"
#include "tests/http/HttpServerHarness.h"
#include "tests/support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UPLOADER_LOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UPLOADER_LOAD_SANITIZED 1
#endif
#endif

namespace testsupport {

#ifdef UPLOADER_LOAD_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// A count for the plain build, and a smaller one where a sanitizer makes
// every thread and allocation many times dearer.
inline int Scaled(int full, int sanitized) {
  return kSanitized ? sanitized : full;
}

// ---- The process, as the kernel sees it --------------------------------

// A number from a "Name:   value" line of /proc/self/status (kB for sizes).
inline long StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) {
      return std::stol(line.substr(name.size() + 1));
    }
  }
  return -1;
}

inline int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

struct ProcessStats {
  int Descriptors = 0;
  long Threads = 0;
  long RssKiB = 0;
  long PeakRssKiB = 0;
};

inline ProcessStats Measure() {
  return {OpenDescriptors(), StatusField("Threads"), StatusField("VmRSS"), StatusField("VmHWM")};
}

// Starts a new peak: VmHWM drops to the present resident size.
inline void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// ---- Raw exchanges -----------------------------------------------------

// What came back on one connection: every byte, and whether the server
// ended the connection (closed or reset) before the client gave up.
struct Outcome {
  std::string Bytes;
  bool Closed = false;
};

// Sends the bytes on a new connection, shuts the sending side down when
// asked, and reads until the server ends the connection.
inline Outcome Exchange(int port, const std::string& bytes, bool halfClose = false) {
  RawClient client(port);
  client.Send(bytes);
  if (halfClose) {
    client.ShutdownWrite();
  }
  Outcome outcome;
  outcome.Bytes = client.Read();
  outcome.Closed = client.ServerClosed();
  return outcome;
}

// A response that arrived whole: its body is as long as its header says.
inline bool Whole(const HttpReply& reply) {
  return reply.Status != 0 && reply.Header("Content-Length") == std::to_string(reply.Body.size());
}

inline std::string GetRequest(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Handset\r\n\r\n";
}

// A body streamed without a length until the server ends the connection
// or limit bytes have gone: the body bytes the client got out, and what
// the server answered.
struct StreamedBody {
  std::int64_t Sent = 0;
  int SendError = 0;  // errno of the send that failed
  std::string Answer;
};

inline StreamedBody StreamBodyUntilClosed(int port, const std::string& head, std::int64_t limit) {
  testsupport::LoopbackSocket socket(port);
  const int fd = socket.Fd();
  timeval wait{10, 0};  // a server that stops reading without closing fails the test, not hangs it
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  StreamedBody body;
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string block(256 * 1024, 'b');
  while (body.Sent < limit) {
    const ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      body.SendError = errno;
      break;
    }
    body.Sent += n;
  }
  char answer[4096];
  for (pollfd ready{fd, POLLIN, 0}; ::poll(&ready, 1, 1000) == 1;) {
    const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
    if (got <= 0) {
      break;
    }
    body.Answer.append(answer, static_cast<std::size_t>(got));
  }
  return body;
}

// ---- The hosted uploader -----------------------------------------------

inline std::string DefaultArchive(int suite) {
  std::string bytes = "PK\x03\x04 archive of S" + std::to_string(suite) + " ";
  bytes.resize(bytes.size() + 100 + static_cast<std::size_t>(suite) * 997, 'a' + suite % 26);
  return bytes;
}

class HostedUploader {
 public:
  using ArchiveBytes = std::function<std::string(int suite)>;

  // Queues the suites S0, S1, ... whose archives hold archiveBytes(i), then
  // starts the server as the window does.
  explicit HostedUploader(int suites, const ArchiveBytes& archiveBytes = DefaultArchive) {
    Core.CreateQueue();
    for (int i = 0; i < suites; ++i) {
      const std::string archive = archiveBytes(i);
      const std::string name = "S" + std::to_string(i);
      Dir.Write(name + ".jar", archive);
      Dir.Write(name + ".jad",
                "MIDlet-Name: " + name +
                    "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Load\n"
                    "MIDlet-Jar-URL: http://example.invalid/apps/" +
                    name + ".jar\nMIDlet-Jar-Size: " + std::to_string(archive.size()) + "\n");
      Core.FileAdd(ArchivePath(i));
    }
    Drain();
    View.LogLines.clear();
    StartServer();
  }
  HostedUploader(const HostedUploader&) = delete;
  HostedUploader& operator=(const HostedUploader&) = delete;

  int Port() const { return Host.Port(); }
  // The port, once a connection attempt fits into the listen queue: the
  // window listens with a queue of 15, and the kernel drops, or with SYN
  // cookies even resets, attempts of a burst beyond it before the server
  // sees them. Counting the accepted connections keeps fewer than 8 waiting.
  int ConnectPort() {
    std::lock_guard turn(ConnectGate);
    WaitUntil([this] { return Attempts - Accepted.load() < 8; }, 10000);
    ++Attempts;
    return Host.Port();
  }
  http::TNetHTTPServer& Server() { return Host.Server(); }
  // The window's way of shutting down: the server object goes.
  void DestroyServer() { Host.Stop(); }

  int Connections() { return Host.Server().PeerThreads.Count(); }
  // The error classes the connection threads reported since the last call,
  // once every connection thread has ended.
  std::vector<std::string> TakeErrors() {
    WaitUntil([this] { return Connections() == 0; }, 10000);
    std::lock_guard lock(Guard);
    return std::exchange(Errors, {});
  }

  std::string ArchivePath(int suite) const {
    return Dir.Path("S" + std::to_string(suite) + ".jar");
  }
  std::string DescriptorPath(int suite) const {
    return Dir.Path("S" + std::to_string(suite) + ".jad");
  }
  std::string ArchiveBytesOf(int suite) const {
    std::ifstream in(ArchivePath(suite), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The descriptor as a handset receives it.
  std::string ServedDescriptor(int suite) const {
    const std::string name = "S" + std::to_string(suite);
    return "MIDlet-Name: " + name + "\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Load\r\n" +
           "MIDlet-Jar-URL: " + name +
           ".jar\r\nMIDlet-Jar-Size: " + std::to_string(ArchiveBytesOf(suite).size()) + "\r\n";
  }

  // Carries out the window updates the connection threads asked for.
  void Drain() { Core.Dispatcher().Drain(); }
  // Log lines that end with the text, after a drain.
  int LogLinesEndingWith(const std::string& text) {
    Drain();
    return static_cast<int>(std::count_if(View.LogLines.begin(), View.LogLines.end(),
                                          [&](const std::string& l) { return l.ends_with(text); }));
  }

  TempDir Dir;
  FakeView View;
  app::UploaderHost Host{View};
  app::Uploader& Core = Host.Core();

 private:
  void StartServer() {
    http::TNetHTTPServer& server = Host.Server();
    server.OnConnect = [this](net::TNetPeerThread&) { ++Accepted; };
    server.OnException = [this](net::TNetPeerThread&, const std::exception& error) {
      std::lock_guard lock(Guard);
      Errors.push_back(base::ErrorClassName(error));
    };
    Host.Start("127.0.0.1", 0);
  }

  std::mutex Guard;
  std::vector<std::string> Errors;  // guarded by Guard
  std::mutex ConnectGate;
  int Attempts = 0;  // guarded by ConnectGate
  std::atomic<int> Accepted{0};
};

}  // namespace testsupport
