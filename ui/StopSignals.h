// SIGINT and SIGTERM as events of the main loop: the program ends cleanly
// (server stopped, transfers ended, report written) instead of dying inside
// whatever a thread was doing.
//
// Once main has blocked them (base::BlockStopSignals, before any thread
// exists), a StopSignals reads them from a signalfd, watched by the main
// loop, and calls its handler there. Without one, a blocked signal is never
// acted on; so the program makes one in each mode that runs a main loop.
//
// Threading: a StopSignals is made, used and destroyed on the main thread,
// and its handler runs there.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ui {

class StopSignals {
 public:
  // Raises std::system_error when the signalfd cannot be made.
  explicit StopSignals(std::function<void(int signal)> onStop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void ReadSignals();

  int Fd = -1;
  std::function<void(int)> OnStop;
  std::unique_ptr<QSocketNotifier> Notifier;
};

}  // namespace ui
