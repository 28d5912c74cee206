#include "ui/HeadlessRun.h"

#include <signal.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

#include "app/JADinfo.h"
#include "app/SuiteQueueing.h"
#include "app/TransferReport.h"
#include "app/UploaderHost.h"
#include "ui/CommandLine.h"
#include "ui/ErrorBox.h"
#include "ui/HeadlessView.h"
#include "ui/StopSignals.h"

namespace ui {

namespace {

// How often --exit-when-empty looks whether the queue is empty and idle.
constexpr int kEmptyWatchMs = 50;

void PrintToStandardError(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// The message box's text, on standard error.
void PrintBoxText(const std::exception& error) {
  PrintToStandardError(WithFullStop(error.what()));
}

// The "Application Error" box's text without its CR characters.
void PrintStartupError(const std::exception& error) {
  std::string text = StartupErrorText(error, ModuleName());
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at)) {
    text.erase(at, 1);
  }
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// Queues the descriptors as Add would, one after the other; a failing one
// says why on standard error and the rest still load. Suites that joined the
// queue go into the report.
void QueueNamed(app::Uploader& core, const CommandLine& line, app::TransferReport* report) {
  for (const std::string& named : line.Descriptors) {
    const std::string descriptor = AbsolutePath(named);
    const std::size_t before = core.QueueCount();
    try {
      app::QueueDescriptor(core, descriptor);
    } catch (const std::exception& error) {
      core.Dispatcher().Drain();  // the lines logged before it come first
      PrintBoxText(error);
    }
    if (report && core.QueueCount() > before) {
      report->AddSuite(descriptor, app::ArchivePathOf(descriptor));
    }
  }
}

// Every transfer reaches the report on the main thread: archive updates
// through the view, descriptor sendings through the core's dispatcher.
void FollowTransfers(HeadlessView& view, app::UploaderHost& host, app::TransferReport& report) {
  view.OnTransfer = [&report](const app::Transfer& transfer) {
    report.AddArchiveTransfer(transfer);
  };
  app::Uploader& core = host.Core();
  host.Downloads().OnDescriptorSent = [&core, &report](const app::DescriptorTransfer& sent) {
    core.Dispatcher().Post([&report, sent] { report.AddDescriptorTransfer(sent); });
  };
}

bool WriteReport(const app::TransferReport* report, const std::string& path) {
  if (!report) {
    return true;
  }
  try {
    report->WriteTo(path);
    return true;
  } catch (const std::exception& error) {
    PrintToStandardError(error.what());
    return false;
  }
}

}  // namespace

int RunWithoutWindow(QCoreApplication& application, const CommandLine& line) {
  // A reader of standard output that went away must not end the serving.
  ::signal(SIGPIPE, SIG_IGN);
  HeadlessView view;
  std::optional<app::TransferReport> report;
  if (!line.ReportPath.empty()) {
    report.emplace();
  }
  app::UploaderHost host(view);
  app::Uploader& core = host.Core();
  view.SetDrain([&core] { core.Dispatcher().Drain(); });
  host.Downloads().SetWhenEmpty(line.WhenEmpty);
  if (report) {
    FollowTransfers(view, host, *report);
  }

  // The queue is filled before the port opens: a client that finds the
  // server finds every suite named.
  QueueNamed(core, line, report ? &*report : nullptr);
  StopSignals stop([&application](int) { application.quit(); });
  try {
    host.Start(line.BindAddress, line.Port);
  } catch (const std::exception& error) {
    core.Dispatcher().Drain();
    PrintStartupError(error);
    WriteReport(report ? &*report : nullptr, line.ReportPath);
    return 1;
  }
  PrintToStandardError("Listening on " + (line.BindAddress.empty() ? "0.0.0.0" : line.BindAddress) +
                       ":" + std::to_string(host.Port()));

  QTimer emptyWatch;
  if (line.ExitWhenEmpty) {
    QObject::connect(&emptyWatch, &QTimer::timeout, [&host, &application] {
      if (host.Downloads().QueueEmptyAndIdle()) {
        application.quit();
      }
    });
    emptyWatch.start(kEmptyWatchMs);
  }
  application.exec();

  // Open sends end as cancelled; their lines and updates are shown before
  // the report is written.
  host.Stop();
  core.Dispatcher().Drain();
  return WriteReport(report ? &*report : nullptr, line.ReportPath) ? 0 : 1;
}

int RunCheck(const CommandLine& line) {
  bool rejected = false;
  bool fileProblem = false;
  for (const std::string& descriptor : line.Descriptors) {
    const app::DescriptorCheck check = app::CheckDescriptor(descriptor);
    const std::string text = app::CheckLine(descriptor, check);
    if (check.FileProblem) {
      fileProblem = true;
      PrintToStandardError(text);
    } else {
      rejected = rejected || check.Verdict.Rejected();
      std::printf("%s\n", text.c_str());
      std::fflush(stdout);
    }
  }
  return fileProblem ? 1 : rejected ? 2 : 0;
}

}  // namespace ui
