#include "ui/Startup.h"

#include <QApplication>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/CommandLine.h"
#include "ui/ErrorBox.h"
#include "ui/HandOver.h"
#include "ui/StopSignals.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

namespace ui {

namespace {

static_assert(CommandLine::kDefaultPort == TForm1::kServerPort,
              "the command line's default port is the window's");

std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths) {
  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    absolute.push_back(AbsolutePath(path));
  }
  return absolute;
}

// Each descriptor as if added with Add; a failing one shows its message box
// and the rest still load.
void AddEach(TForm1& form, const std::vector<std::string>& descriptors) {
  for (const std::string& descriptor : descriptors) {
    try {
      form.AddDescriptor(descriptor);
    } catch (const std::exception& error) {
      ShowHandlerError(&form, error);
    }
  }
}

// Descriptors handed over by another start: the window comes to the front
// and queues them from its event loop (not inside the socket's handler).
void TakeHandedOver(TForm1& form, const std::vector<std::string>& descriptors) {
  QTimer::singleShot(0, &form, [&form, descriptors] {
    form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
    form.show();
    form.raise();
    form.activateWindow();
    AddEach(form, descriptors);
  });
}

}  // namespace

bool HandOverToRunningWindow(const CommandLine& line) {
  return !line.Descriptors.empty() && line.Port != 0 &&
         HandOverToRunningWindow(line.Port, AbsolutePaths(line.Descriptors));
}

int RunUploader(QApplication& application) {
  return RunUploader(application, CommandLine());
}

int RunUploader(QApplication& application, const CommandLine& line) {
  const std::vector<std::string> descriptors = AbsolutePaths(line.Descriptors);
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  try {
    form1 = std::make_unique<TForm1>(line.Port, line.BindAddress, line.WhenEmpty);
    form2 = std::make_unique<TForm2>();
  } catch (const std::exception& error) {
    form1.reset();
    ShowStartupError(error);
    return 1;
  }
  form1->SetAboutWindow(form2.get());
  std::optional<HandOverReceiver> handOvers;
  if (line.Port != 0) {
    handOvers.emplace(line.Port, [&form1](const std::vector<std::string>& handed) {
      TakeHandedOver(*form1, handed);
    });
  }
  // Leaves every event loop, an open message box's too.
  StopSignals stop([&application](int) { application.quit(); });
  // Closing the main window ends the program even while About is shown: the
  // About window does not keep the event loop alive (WA_QuitOnClose is off).
  form1->show();
  if (!descriptors.empty()) {
    QTimer::singleShot(0, form1.get(), [&form1, descriptors] { AddEach(*form1, descriptors); });
  }
  return application.exec();
}

}  // namespace ui
