// The uploader as its main window hosts it, for load and fault tests: a
// queue of suites in a temporary folder, the core with a stand-in window,
// the download handler, and the HTTP server with the window's settings on
// 127.0.0.1 and a port the system picks, counting the connections it
// accepts and recording the errors its connection threads report.
//
// Threading: construct, drain and destroy on the test's main thread; the
// exchanges with the server may run on any number of client threads at
// once, and ConnectPort may be called from any of them.
#pragma once

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "http/TNetHTTPServer.h"
#include "tests/support/FakeView.h"
#include "tests/support/ParkedThreads.h"
#include "tests/support/PeerErrorLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {

// The archive bytes of suite number suite, each suite's of its own size.
inline std::string DefaultArchive(int suite) {
  std::string bytes = "PK\x03\x04 archive of S" + std::to_string(suite) + " ";
  bytes.resize(bytes.size() + 100 + static_cast<std::size_t>(suite) * 997, 'a' + suite % 26);
  return bytes;
}

class HostedUploader {
  // Declared before the host: its connection threads write to them until
  // it has stopped, which it does as it goes.
  PeerErrorLog Errors;
  std::atomic<int> Accepted{0};
  std::mutex ConnectGate;
  int Attempts = 0;  // guarded by ConnectGate

 public:
  using ArchiveBytes = std::function<std::string(int suite)>;

  // Queues the suites S0, S1, ... whose archives hold archiveBytes(i), then
  // starts the server as the window does.
  explicit HostedUploader(int suites, const ArchiveBytes& archiveBytes = DefaultArchive) {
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
  // The port, once a connection attempt fits into the listen queue: a
  // server that listens with a short queue (15 by default) has the kernel
  // drop, or with SYN cookies even reset, attempts of a burst beyond it
  // before the server sees them. Counting the accepted connections keeps
  // fewer than 8 waiting, whatever queue the server has.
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
  // The connection threads parked for reuse now.
  int ParkedThreads() { return testsupport::ParkedThreads(Host.Server()); }
  // Ends the parked connection threads and waits until they are gone, so
  // that the process's thread count compares with one before any
  // connection.
  bool EndParkedThreads() { return testsupport::EndParkedThreads(Host.Server()); }
  // The error classes the connection threads reported since the last call,
  // once every connection thread has ended.
  std::vector<std::string> TakeErrors() {
    WaitUntil([this] { return Connections() == 0; }, 10000);
    return Errors.Take();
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
    Errors.Watch(server);
    Host.Start("127.0.0.1", 0);
  }
};

}  // namespace testsupport
