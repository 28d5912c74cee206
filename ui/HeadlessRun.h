// The program without a window: --no-window (the server, its log on
// standard output) and --check (the suite check alone, no server).
//
// Threading: main thread only.
#pragma once

class QCoreApplication;

namespace ui {

struct CommandLine;

// Serves the descriptors named until SIGINT or SIGTERM, or until the queue
// is empty and idle with --exit-when-empty. Returns the exit code: 0, or 1
// when the port cannot be listened on or the report cannot be written.
int RunWithoutWindow(QCoreApplication& application, const CommandLine& line);

// Checks each descriptor named and prints one line for each: the verdict on
// standard output, a file problem on standard error. Returns 0 when every
// suite should be accepted, 2 when any would be rejected, 1 when any file
// could not be checked.
int RunCheck(const CommandLine& line);

}  // namespace ui
