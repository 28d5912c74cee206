// The start-up sequence: build the main window (its server activates once
// its settings are applied, then its create handler runs), build the hidden
// About window, show the main window and run the event loop until it closes.
// An error while the windows are built ends start-up with the
// "Application Error" box and exit code 1; no window is shown.
//
// Threading: main thread only.
#pragma once

class QApplication;

namespace ui {

int RunUploader(QApplication& application);

}  // namespace ui
