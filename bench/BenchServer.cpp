// The program's HTTP server and download handler without the window, for the
// benchmarks in bench/run.sh.
//
//   bench_server PORT [SUITES_DIR]
//
// Listens on 127.0.0.1:PORT with the uploader's server host (the real HTTP
// server with the window's settings and the real download handler), then
// queues every *.jar in SUITES_DIR (name order; each one's descriptor is the
// .jad beside it). Prints "ready" once
// the queue is filled and serves until SIGTERM or SIGINT.
//
// The headless view drains the dispatcher on the main thread, as the
// window's event loop would.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "base/StopSignalSet.h"
#include "bench/HeadlessView.h"
#include "bench/SuiteFiles.h"

namespace {

// SIGTERM and SIGINT stay blocked in every thread (the connection threads
// inherit the mask, so their socket calls are never interrupted); the main
// loop picks them up between drains.
bool StopRequested() {
  const sigset_t set = base::StopSignalSet();
  timespec now{};
  return sigtimedwait(&set, nullptr, &now) > 0;
}

int Serve(int port, const std::string& suites) {
  bench::HeadlessView view;
  app::UploaderHost host(view);
  app::Uploader& core = host.Core();
  host.Start("127.0.0.1", port);

  if (!suites.empty()) {
    for (const std::string& archive : bench::FilesIn(suites, ".jar")) {
      core.FileAdd(archive);
    }
  }
  std::printf("ready %zu\n", core.QueueCount());
  std::fflush(stdout);

  while (!StopRequested()) {
    view.WaitForDrain(std::chrono::milliseconds(100));
    core.Dispatcher().Drain();
  }
  host.Stop();
  core.Dispatcher().Drain();
  std::fprintf(stderr, "bench_server: %ld log lines, %zu suites left\n", view.LogLines,
               core.QueueCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s PORT [SUITES_DIR]\n", argv[0]);
    return 2;
  }
  base::BlockStopSignals();
  try {
    return Serve(std::atoi(argv[1]), argc == 3 ? argv[2] : std::string());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_server: %s\n", error.what());
    return 1;
  }
}
