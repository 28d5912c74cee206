// The uploader's view when there is no window: each log line goes to
// standard output as the window would show it, one per line and flushed at
// once, so a script reading the pipe sees each step as it happens. The grid
// has nothing to show; transfer updates go to an optional listener.
//
// Threading: made, used and destroyed on the main thread, which must run a
// Qt event loop; RequestDrain may be called from any thread and has the
// drain function run on the main thread by that loop. The view must outlive
// every thread that may call RequestDrain (the host's server).
#pragma once

#include <QObject>

#include <cstdio>
#include <functional>
#include <string>

#include "app/UploaderView.h"

namespace ui {

class HeadlessView : public app::UploaderView {
 public:
  explicit HeadlessView(std::FILE* out = stdout) : Out(out) {}

  // What RequestDrain has run on the main thread (the core's dispatcher
  // Drain). Set it before any other thread may ask.
  void SetDrain(std::function<void()> drain) { Drain = std::move(drain); }
  // Hears every transfer update, on the main thread.
  std::function<void(const app::Transfer&)> OnTransfer;

  void AppendLogLine(const std::string& line) override;
  void AppendLogLines(const std::vector<std::string>& lines) override;
  void SetGridRowCount(int) override {}
  void SetGridCell(int, int, const std::string&) override {}
  void ShowTransfer(const app::Transfer& transfer) override;
  void RequestDrain() override;

 private:
  std::FILE* Out;
  std::function<void()> Drain;
  QObject MainThread;  // the queued calls' target; lives on the main thread
};

}  // namespace ui
