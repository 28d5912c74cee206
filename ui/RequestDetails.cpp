#include "ui/RequestDetails.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ui/WindowStyle.h"

namespace ui {

namespace {

QString FromBytes(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString DurationText(std::chrono::steady_clock::duration duration) {
  const double ms = std::chrono::duration<double, std::milli>(duration).count();
  return ms < 1000 ? QString::number(ms, 'f', 0) + " ms"
                   : QString::number(ms / 1000, 'f', 1) + " s";
}

}  // namespace

QString RequestDetailsLine(const http::TNetHTTPRequestSummary& summary, const QString& timeText) {
  QString line =
      timeText + "  " + FromBytes(summary.RemoteAddress) + "  " + FromBytes(summary.Method) + " " +
      FromBytes(summary.Path) + "  " + QString::number(summary.ResponseCode) + "  " +
      QLocale::c().toString(static_cast<qlonglong>(summary.BytesSent)) + " bytes  " +
      DurationText(summary.Duration) + "  User-Agent: " +
      (summary.UserAgent.empty() ? QStringLiteral("(none)") : FromBytes(summary.UserAgent));
  if (!summary.Failure.empty()) {
    line += "  broke off: " + FromBytes(summary.Failure);
  }
  return line;
}

RequestDetails::RequestDetails(QWidget* parent)
    : QWidget(parent, Qt::Window), Text(new QPlainTextEdit(this)) {
  setObjectName("RequestDetails");
  setWindowTitle("Requests");
  ApplyClassicLook(*this);
  resize(640, 240);
  Text->setReadOnly(true);
  Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text->setPlaceholderText("No request yet.");
  auto* page = new QVBoxLayout(this);  // owned by the window
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(Text);
}

bool RequestInbox::Put(QString line) {
  base::MutexLock hold(Lock);
  Pending << std::move(line);
  return Pending.size() == 1;
}

QStringList RequestInbox::Take() {
  base::MutexLock hold(Lock);
  return std::exchange(Pending, {});
}

void RequestDetails::Append(const QStringList& lines) {
  All << lines;
  Text->appendPlainText(lines.join('\n'));
}

QString RequestDetails::Newest(int count) const {
  return All.mid(std::max<qsizetype>(0, All.size() - count)).join('\n');
}

}  // namespace ui
