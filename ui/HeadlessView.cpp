#include "ui/HeadlessView.h"

#include <QMetaObject>

namespace ui {

void HeadlessView::AppendLogLine(const std::string& line) {
  AppendLogLines({line});
}

void HeadlessView::AppendLogLines(const std::vector<std::string>& lines) {
  // A reader that went away (a closed pipe) does not stop the serving:
  // SIGPIPE is ignored in this mode and write errors are dropped.
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), Out);
    std::fputc('\n', Out);
  }
  std::fflush(Out);
}

void HeadlessView::ShowTransfer(const app::Transfer& transfer) {
  if (OnTransfer) {
    OnTransfer(transfer);
  }
}

void HeadlessView::RequestDrain() {
  QMetaObject::invokeMethod(
      &MainThread,
      [this] {
        if (Drain) {
          Drain();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace ui
