// The start-up sequence: build the main window (its server activates once
// its settings are applied, then its create handler runs), build the hidden
// About window, show the main window and run the event loop until it closes.
// An error while the windows are built ends start-up with the
// "Application Error" box and exit code 1; no window is shown.
//
// With a command line: descriptors named are queued once the window shows,
// each as if added with Add (a failing one gets its message box, the rest
// still load). While the window runs it takes the descriptors that later
// starts hand over, and SIGINT or SIGTERM end it as closing it does.
//
// Threading: main thread only.
#pragma once

class QApplication;

namespace ui {

struct CommandLine;

// When a window of this user already serves the command line's port, hands
// it the descriptors named and returns true: the start is then over, with
// exit code 0. False without descriptors, for port 0, or when no window
// takes them. Needs no application object, so no display either: it runs
// before the window's application is made.
bool HandOverToRunningWindow(const CommandLine& line);

int RunUploader(QApplication& application);
int RunUploader(QApplication& application, const CommandLine& line);

}  // namespace ui
