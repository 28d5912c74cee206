// The signals that ask the program to stop, SIGINT and SIGTERM, and the one
// way to block them. A program calls BlockStopSignals first thing in main,
// before any thread exists: every thread started later inherits the mask, so
// no thread is interrupted by them and they stay pending for the process,
// for its main loop to pick up (a signalfd, or sigtimedwait).
//
// Threading: StopSignalSet from any thread; BlockStopSignals on the main
// thread before other threads start.
#pragma once

#include <signal.h>

namespace base {

sigset_t StopSignalSet();
void BlockStopSignals();

}  // namespace base
