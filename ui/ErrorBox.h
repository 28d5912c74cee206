// How errors reach the user: the message box of a failed button handler and
// the "Application Error" box of a failed start-up, with the texts they show.
//
// Threading: main thread only.
#pragma once

#include <exception>
#include <string>

class QWidget;

namespace ui {

// The message with a full stop appended when its last character sorts after
// "." ("File not found" gets one, "... (3)" and "...!" do not).
std::string WithFullStop(const std::string& message);

// The application's title: the executable's file name up to its first dot,
// every character after the first in lower case.
std::string ApplicationTitle(const std::string& executablePath);

// The running program's file name, the module the start-up error names.
std::string ModuleName();

// "Exception <class> in module <module> at <address>.\r\n<message>.\r\n"
std::string StartupErrorText(const std::exception& error, const std::string& moduleName);

// Shows a failed handler's error: its message (with the full-stop rule) under
// the application title, an error icon and one OK button. Waits until closed.
void ShowHandlerError(QWidget* parent, const std::exception& error);

// Shows the task-modal "Application Error" box for a failed start-up.
void ShowStartupError(const std::exception& error);

}  // namespace ui
