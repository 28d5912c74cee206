// A window stand-in for the benchmarks: it keeps no log lines or cells (a
// long run must not grow), only counts them, and lets the main thread wait
// for the core's requests to drain its dispatcher, as the window's event
// loop would: like the window, at most one drain every kDrainSpacing, so
// that a stream of requests costs the main thread one wake-up per burst,
// not one per log line.
//
// Threading: RequestDrain from any thread; everything else on the main
// thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/UploaderView.h"

namespace bench {

class HeadlessView : public app::UploaderView {
 public:
  void AppendLogLine(const std::string&) override { ++LogLines; }
  void SetGridRowCount(int rows) override { Rows = rows; }
  void SetGridCell(int, int, const std::string&) override { ++CellWrites; }
  void RequestDrain() override {
    {
      std::lock_guard hold(Lock);
      Wanted = true;
    }
    Wake.notify_one();
  }

  static constexpr std::chrono::milliseconds kDrainSpacing{40};

  // Waits up to timeout for a drain request, and then until kDrainSpacing
  // has passed since the last drain; true when a request came.
  bool WaitForDrain(std::chrono::milliseconds timeout) {
    std::unique_lock hold(Lock);
    bool wanted = Wake.wait_for(hold, timeout, [this] { return Wanted; });
    Wanted = false;
    hold.unlock();
    if (wanted) {
      std::this_thread::sleep_until(LastDrain + kDrainSpacing);
      LastDrain = std::chrono::steady_clock::now();
    }
    return wanted;
  }

  long LogLines = 0;
  long CellWrites = 0;
  int Rows = 0;

 private:
  std::mutex Lock;
  std::condition_variable Wake;
  bool Wanted = false;
  std::chrono::steady_clock::time_point LastDrain;  // the main thread's
};

}  // namespace bench
