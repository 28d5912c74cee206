// The uploader program: a window that queues MIDlet suites and serves them to
// a handset over HTTP; from the command line also without a window (the
// server alone, or the suite check alone). See ui/CommandLine.h and --help.
//
// The mode is decided before any application object exists: only the window
// creates a QApplication and so needs a display. A start that hands its
// descriptors to a window already running needs none.
#include <QApplication>
#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DescriptorLimit.h"
#include "base/StopSignalSet.h"
#include "ui/CommandLine.h"
#include "ui/HeadlessRun.h"
#include "ui/Startup.h"
#include "ui/StopSignals.h"

namespace {

std::string ProgramName(const char* argv0) {
  const std::string path = argv0 ? argv0 : "Uploader";
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens descriptors: connections are capped below the
  // limit, and a higher one lets more handsets in at once.
  app::RaiseDescriptorLimit();
  // Before any thread exists, so that every thread inherits the mask.
  base::BlockStopSignals();
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  ui::CommandLine line;
  try {
    line = ui::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const ui::CommandLineError& error) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    return 1;
  }
  switch (line.Mode) {
    case ui::RunMode::Help:
      std::fputs(ui::HelpText(program).c_str(), stdout);
      return 0;
    case ui::RunMode::Version:
      std::fputs(ui::VersionText(program).c_str(), stdout);
      return 0;
    case ui::RunMode::Check:
      std::setlocale(LC_ALL, "");
      return ui::RunCheck(line);
    case ui::RunMode::NoWindow: {
      QCoreApplication application(argc, argv);
      // The log's time format and the path comparison follow the user's locale.
      std::setlocale(LC_ALL, "");
      return ui::RunWithoutWindow(application, line);
    }
    case ui::RunMode::Window:
      if (ui::HandOverToRunningWindow(line)) {
        return 0;
      }
      break;
  }
  QApplication application(argc, argv);
  std::setlocale(LC_ALL, "");
  return ui::RunUploader(application, line);
}
