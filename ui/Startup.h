// The start-up sequence: build the main window (its server activates once
// its settings are applied, then its create handler runs), build the hidden
// About window, show the main window and run the event loop until it closes.
// An error while the windows are built ends start-up with the
// "Application Error" box and exit code 1; no window is shown.
//
// With a command line: descriptors named are queued once the window shows,
// each as if added with Add (a failing one gets its message box, the rest
// still load). When a window of this user already serves the same port,
// they are handed to it instead and start-up ends with 0 (never for port
// 0, nor without descriptors). While the window runs it takes such hand-
// overs itself, and SIGINT or SIGTERM end it as closing it does.
//
// Threading: main thread only.
#pragma once

class QApplication;

namespace ui {

struct CommandLine;

int RunUploader(QApplication& application);
int RunUploader(QApplication& application, const CommandLine& line);

}  // namespace ui
