// The program's command line: what it is asked to do and with which server
// settings, read with GNU conventions (long options with "--name value" or
// "--name=value", "--" ends the options, options and descriptors in any
// order). The help text is the reference of every option and exit code.
//
// Threading: stateless functions; any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/EmptyQueueAnswer.h"

namespace ui {

enum class RunMode {
  Window,    // the window (the default)
  NoWindow,  // the server alone, log on standard output
  Check,     // the suite check of the descriptors, then exit
  Help,
  Version,
};

struct CommandLine {
  static constexpr int kDefaultPort = 888;

  RunMode Mode = RunMode::Window;
  int Port = kDefaultPort;
  // The local IPv4 address to listen on; empty: every local address.
  std::string BindAddress;
  app::EmptyQueueAnswer WhenEmpty = app::EmptyQueueAnswer::Error;
  bool ExitWhenEmpty = false;
  std::string ReportPath;  // empty: no report
  // The descriptors named, in their order, as the bytes the shell passed.
  std::vector<std::string> Descriptors;
};

// A command line that cannot be followed; the message is one line that
// names the option (without the program's name).
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments (argv[1] on; the bytes as passed). Qt's own options
// (-platform, -style, ...) are passed over: the window's application object
// takes them, as it always has. Raises
// CommandLineError for an unknown option, a missing or malformed value, or
// options that do not go together.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The descriptor path made absolute against the working folder (as the
// open dialog names files), so that log lines, reports and a window that
// gets it handed over all name the same file.
std::string AbsolutePath(const std::string& path);

// The text of --help and of --version.
std::string HelpText(const std::string& programName);
std::string VersionText(const std::string& programName);

}  // namespace ui
