// What a long queue costs, on the uploader's server host without a window:
//
//   bench_queue SUITES_DIR
//
// SUITES_DIR holds the suites (every *.jar with its .jad beside it, queued
// in name order). Prints one "name value" line per figure:
//   add_total_ms      queueing every suite one by one, as Add does (each add
//                     refreshes the grid), drains included
//   add_max_ms        the longest of those adds with its drain: how long the
//                     main thread is busy at a time while suites are added
//   download_1_ms     a handset's descriptor and archive (median of 25) with
//                     one suite queued
//   download_full_ms  the same with the whole collection queued
//   remove_middle_ms  removing the middle suite of the whole collection,
//                     its grid refresh drained
//   suites            how many were queued
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "bench/HeadlessView.h"
#include "bench/SuiteFiles.h"
#include "tests/support/HandsetClient.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One handset round: the descriptor, then the archive it names.
void Download(int port) {
  const testsupport::HttpReply descriptor = testsupport::HttpGet(port, "/test/getNextApp.jad");
  const std::string url = testsupport::DescriptorValue(descriptor.Body, "MIDlet-Jar-URL");
  const testsupport::HttpReply archive = testsupport::HttpGet(port, "/test/" + url);
  if (descriptor.Status != 200 || archive.Status != 200) {
    throw std::runtime_error("a download failed");
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median handset round while the queue holds the given suites. Each
// round takes the head, which goes back at the end of the queue untimed, so
// the queue keeps its length.
double DownloadMs(const std::vector<std::string>& suites) {
  bench::HeadlessView view;
  app::UploaderHost host(view);
  app::Uploader& core = host.Core();
  for (const std::string& suite : suites) {
    core.FileAdd(suite);
  }
  core.Dispatcher().Drain();
  host.Start("127.0.0.1", 0);
  std::vector<double> rounds;
  for (int round = 0; round < 25; ++round) {
    const std::string head = core.HeadArchive();
    const Clock::time_point start = Clock::now();
    Download(host.Port());
    rounds.push_back(MsSince(start));
    core.Dispatcher().Drain();
    core.FileAdd(head);
    core.Dispatcher().Drain();
  }
  host.Stop();
  return Median(rounds);
}

int Measure(const std::string& folder) {
  const std::vector<std::string> suites = bench::FilesIn(folder, ".jar");
  if (suites.empty()) {
    throw std::runtime_error("no suites in " + folder);
  }
  bench::HeadlessView view;
  app::UploaderHost host(view);
  app::Uploader& core = host.Core();
  double longest = 0;
  const Clock::time_point all = Clock::now();
  for (const std::string& suite : suites) {
    const Clock::time_point one = Clock::now();
    core.FileAdd(suite);
    core.Dispatcher().Drain();
    longest = std::max(longest, MsSince(one));
  }
  std::printf("add_total_ms %.1f\nadd_max_ms %.2f\n", MsSince(all), longest);

  const Clock::time_point removal = Clock::now();
  core.FileRemove(static_cast<int>(suites.size() / 2));
  core.Dispatcher().Drain();
  std::printf("remove_middle_ms %.2f\n", MsSince(removal));

  std::printf("download_1_ms %.2f\n", DownloadMs({suites.front()}));
  std::printf("download_full_ms %.2f\n", DownloadMs(suites));
  std::printf("suites %zu\n", suites.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SUITES_DIR\n", argv[0]);
    return 2;
  }
  try {
    return Measure(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_queue: %s\n", error.what());
    return 1;
  }
}
