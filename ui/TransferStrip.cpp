/*
 * Keeps one Shown per transfer id in InView, oldest first; Show stores each new state with a
 * timestamped byte sample and stamps EndedAt once the outcome is no longer Sending. A 100 ms timer
 * runs Tick, which drops ended transfers after their linger, rebuilds the tooltip and repaints; it
 * stops when InView empties and Show starts it again. paintEvent splits the width into cells of at
 * least kCellWidth, and the free functions format sizes, rates and durations for the painted cells
 * and the tooltip lines alike.
 */
#include "ui/TransferStrip.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ui/LocalText.h"

namespace ui {

namespace {

constexpr int kTickMs = 100;
constexpr int kCellWidth = 170;      // the least width one transfer gets
constexpr int kLeastNameWidth = 48;  // of a name on the bar before the bytes shorten
constexpr auto kRateWindow = std::chrono::seconds(3);
const QColor kBrokenTint(255, 200, 200);
const QColor kBrokenText(150, 0, 0);

QString NameOf(const app::Transfer& transfer) {
  return QFileInfo(QFile::decodeName(QByteArray::fromStdString(transfer.ArchivePath))).fileName();
}

// The unit a size is best read in, and its divisor.
std::pair<const char*, double> UnitFor(std::int64_t bytes) {
  // Thresholds are 1024 and 1048576 bytes. Example: 1500 bytes gives KB with divisor 1024.
  if (bytes >= 1024 * 1024) {
    return {"MB", 1024.0 * 1024.0};
  }
  if (bytes >= 1024) {
    return {"KB", 1024.0};
  }
  return {"B", 1.0};
}

QString Amount(std::int64_t bytes, double divisor) {
  // Plain bytes are shown whole, larger units with one decimal: 30720 of 61440 bytes reads "30.0
  // of 60.0 KB".
  return divisor == 1.0 ? QString::number(bytes)
                        : QString::number(static_cast<double>(bytes) / divisor, 'f', 1);
}

QString Duration(double seconds) {
  // Rounded up, so 10.2 s reads "0:11"; from an hour on, hours are added: 3725 s reads "1:02:05".
  const auto whole = static_cast<long long>(std::ceil(seconds));
  if (whole >= 3600) {
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QChar('0'))
        .arg(whole % 60, 2, 10, QChar('0'));
  }
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

// "12/48 MB": sent of total in the total's unit, whole units from ten up.
QString CompactBytes(const app::Transfer& transfer) {
  const auto unit = UnitFor(transfer.BytesTotal);
  const double divisor = unit.second;
  // Example: a 48 MB total is 10 or more, so no decimals: "12/48 MB"; a 5 MB total keeps one:
  // "2.5/5.0 MB".
  const int decimals = divisor == 1.0 || transfer.BytesTotal / divisor >= 10 ? 0 : 1;
  const auto amount = [divisor, decimals](std::int64_t bytes) {
    return QString::number(static_cast<double>(bytes) / divisor, 'f', decimals);
  };
  return amount(transfer.BytesSent) + "/" + amount(transfer.BytesTotal) + " " + unit.first;
}

QString RateText(double bytesPerSecond) {
  // Example: 3355443 B/s is over 1048576, so it reads "3.2 MB/s".
  const auto [unit, divisor] = UnitFor(static_cast<std::int64_t>(bytesPerSecond));
  return QString::number(bytesPerSecond / divisor, 'f', divisor == 1.0 ? 0 : 1) + " " + unit + "/s";
}

// "3.1 MB/s, 0:11 left"; "starting" before a rate is known.
QString RateAndTimeLeft(const app::Transfer& transfer, double bytesPerSecond) {
  // No rate although bytes went out means the samples show no progress, so the client is held up
  // rather than just starting.
  if (bytesPerSecond <= 0) {
    return transfer.BytesSent > 0 ? QStringLiteral("waiting for the client")
                                  : QStringLiteral("starting");
  }
  const double left = static_cast<double>(transfer.BytesTotal - transfer.BytesSent);
  // max keeps the time left from going negative. Example: 30720 bytes left at 3072 B/s is 10 s,
  // "0:10 left".
  return RateText(bytesPerSecond) + ", " + Duration(std::max(0.0, left) / bytesPerSecond) + " left";
}

}  // namespace

QString TransferProgressText(const app::Transfer& transfer, double bytesPerSecond) {
  const auto [unit, divisor] = UnitFor(transfer.BytesTotal);
  QString text = Amount(transfer.BytesSent, divisor) + " of " +
                 Amount(transfer.BytesTotal, divisor) + " " + unit;
  // Complete passes a rate of 0, so its text is only the bytes after "sent, ".
  if (bytesPerSecond > 0) {
    text += ", " + RateAndTimeLeft(transfer, bytesPerSecond);
  }
  return text;
}

QString TransferStateText(const app::Transfer& transfer, double bytesPerSecond) {
  // The suffix is used only by the failed and cancelled texts.
  const QString again = transfer.QueuedAgain ? QStringLiteral("; queued again") : QString();
  switch (transfer.Outcome) {
    case app::TransferOutcome::Sending:
      return TransferProgressText(transfer, bytesPerSecond);
    case app::TransferOutcome::Complete:
      return "sent, " + TransferProgressText(transfer, 0);
    case app::TransferOutcome::Failed:
      return "failed: " + FromBytes(transfer.Reason) + again;
    case app::TransferOutcome::Cancelled:
      return "cancelled: " + FromBytes(transfer.Reason) + again;
  }
  // Reached only for an outcome outside the four handled cases.
  return {};
}

TransferStrip::TransferStrip(QWidget* parent, TransferLingers lingers)
    : QWidget(parent), Linger(lingers), Ticker(new QTimer(this)) {
  Ticker->setInterval(kTickMs);
  connect(Ticker, &QTimer::timeout, this, [this] { Tick(); });
}

void TransferStrip::Show(const app::Transfer& transfer) {
  // Matched by Id, so each update of a transfer replaces its entry in place and only a new id is
  // appended, keeping oldest-first order.
  auto found = std::find_if(InView.begin(), InView.end(),
                            [&](const Shown& s) { return s.Latest.Id == transfer.Id; });
  if (found == InView.end()) {
    found = InView.insert(InView.end(), Shown{});
  }
  const Clock::time_point now = Clock::now();
  found->Latest = transfer;
  found->Samples.emplace_back(now, transfer.BytesSent);
  // At least two samples always stay; older ones beyond three seconds go, so the rate spans about
  // the last three seconds.
  while (found->Samples.size() > 2 && now - found->Samples.front().first > kRateWindow) {
    found->Samples.pop_front();
  }
  // Only the first non-Sending update stamps the end, so later updates do not restart the linger.
  if (transfer.Outcome != app::TransferOutcome::Sending && found->EndedAt == Clock::time_point{}) {
    found->EndedAt = now;
  }
  if (!Ticker->isActive()) {
    Ticker->start();
    Tick();  // the first sight of a transfer is not kept waiting
  }
}

// Up to now rather than to the last update: a client that stops taking
// bytes sends no more updates, and its rate then falls as time goes by.
double TransferStrip::RateOf(const Shown& shown) {
  if (shown.Samples.size() < 2) {
    return 0;
  }
  const auto& [firstTime, firstBytes] = shown.Samples.front();
  const std::int64_t lastBytes = shown.Samples.back().second;
  // Once ended, the rate is measured up to EndedAt and so stays fixed. Spans under 0.2 s give 0,
  // and anything under 1 B/s counts as stalled.
  const Clock::time_point end = shown.EndedAt == Clock::time_point{} ? Clock::now() : shown.EndedAt;
  const double seconds = std::chrono::duration<double>(end - firstTime).count();
  const double rate = seconds < 0.2 ? 0 : static_cast<double>(lastBytes - firstBytes) / seconds;
  return rate < 1 ? 0 : rate;
}

QString TransferStrip::LineOf(const Shown& shown) const {
  return NameOf(shown.Latest) + ": " + TransferStateText(shown.Latest, RateOf(shown));
}

QStringList TransferStrip::Lines() const {
  QStringList lines;
  for (const Shown& shown : InView) {
    lines << LineOf(shown);
  }
  return lines;
}

bool TransferStrip::Broken(int index) const {
  // at() throws std::out_of_range for an index outside InView.
  const app::TransferOutcome outcome = InView.at(static_cast<std::size_t>(index)).Latest.Outcome;
  return outcome == app::TransferOutcome::Failed || outcome == app::TransferOutcome::Cancelled;
}

void TransferStrip::Tick() {
  const Clock::time_point now = Clock::now();
  // Only ended transfers go: complete ones after Linger.Complete (1500 ms by default), failed or
  // cancelled ones after Linger.Broken (6000 ms).
  std::erase_if(InView, [&](const Shown& shown) {
    if (shown.EndedAt == Clock::time_point{}) {
      return false;
    }
    const bool complete = shown.Latest.Outcome == app::TransferOutcome::Complete;
    return now - shown.EndedAt >= (complete ? Linger.Complete : Linger.Broken);
  });
  QStringList tips;
  for (const Shown& shown : InView) {
    tips << LineOf(shown) + " (to " + FromBytes(shown.Latest.ClientAddress) + ")";
  }
  setToolTip(tips.join('\n'));
  // Nothing left to show; Show starts the tick again.
  if (InView.empty()) {
    Ticker->stop();
  }
  update();
}

void TransferStrip::paintEvent(QPaintEvent*) {
  if (InView.empty()) {
    return;
  }
  QPainter painter(this);
  // Example: width 400 with 5 transfers gives 2 cells of 200 px and 3 hidden, so the last cell's
  // name ends in " +3".
  const int cells = std::max(1, std::min(static_cast<int>(InView.size()), width() / kCellWidth));
  const int hidden = static_cast<int>(InView.size()) - cells;
  const int cellWidth = width() / cells;
  for (int i = 0; i < cells; ++i) {
    // Each cell leaves a 4 px gap on its right.
    const QRect cell(i * cellWidth, 0, cellWidth - 4, height());
    PaintCell(painter, cell, InView[static_cast<std::size_t>(i)], i == cells - 1 ? hidden : 0);
  }
}

// Two lines: the name on a progress bar, then the state text.
void TransferStrip::PaintCell(QPainter& painter, const QRect& cell, const Shown& shown,
                              int hidden) const {
  const app::Transfer& transfer = shown.Latest;
  const bool broken = transfer.Outcome == app::TransferOutcome::Failed ||
                      transfer.Outcome == app::TransferOutcome::Cancelled;
  const QRect bar(cell.left(), cell.top() + 2, cell.width(), 13);
  const QRect stateLine(cell.left() + 2, bar.bottom() + 1, cell.width() - 2, 13);
  if (broken) {
    painter.fillRect(cell.adjusted(0, 1, 0, -1), kBrokenTint);
  }
  painter.fillRect(bar, broken ? kBrokenTint : palette().color(QPalette::Base));
  // The fill is drawn only for a transfer that is not broken and has a known total; the clamp
  // keeps the fill inside the bar.
  if (!broken && transfer.BytesTotal > 0) {
    const double done =
        static_cast<double>(transfer.BytesSent) / static_cast<double>(transfer.BytesTotal);
    painter.fillRect(
        QRect(bar.left(), bar.top(), static_cast<int>(std::clamp(done, 0.0, 1.0) * bar.width()),
              bar.height()),
        palette().color(QPalette::Highlight).lighter(150));
  }
  painter.setPen(broken ? kBrokenText : palette().color(QPalette::Mid));
  painter.drawRect(bar.adjusted(0, 0, -1, -1));

  // The bar holds the name and, right-aligned, the bytes; the line below
  // the rate and the time left, or how the transfer ended. Where the strip
  // is narrow, shorter forms stand in (the tooltip has everything).
  const QFontMetrics metrics(font());
  const QRect barText = bar.adjusted(3, 0, -3, 0);
  const QString more = hidden > 0 ? QStringLiteral(" +%1").arg(hidden) : QString();
  QString bytes;
  if (!broken) {
    bytes = CompactBytes(transfer);
    // When less than 48 px would remain for the name, the unit is dropped: "12/48 MB" becomes
    // "12/48".
    if (barText.width() - metrics.horizontalAdvance(bytes + more) < kLeastNameWidth) {
      bytes = bytes.left(bytes.lastIndexOf(' '));  // without the unit
    }
  }
  // The name gets what is left after the bytes and the count, less a 6 px gap; eliding in the
  // middle keeps both its start and its end.
  const int nameWidth = barText.width() - metrics.horizontalAdvance(bytes + more) - 6;
  const QString name = metrics.elidedText(NameOf(transfer), Qt::ElideMiddle, nameWidth);
  painter.setPen(broken ? kBrokenText : palette().color(QPalette::WindowText));
  painter.drawText(barText, Qt::AlignVCenter | Qt::AlignLeft, name + more);
  painter.drawText(barText, Qt::AlignVCenter | Qt::AlignRight, bytes);
  QString state = transfer.Outcome == app::TransferOutcome::Sending
                      ? RateAndTimeLeft(transfer, RateOf(shown))
                      : TransferStateText(transfer, 0);
  // Dropping " left" turns "3.1 MB/s, 0:11 left" into "3.1 MB/s, 0:11" before any eliding at the
  // right.
  if (metrics.horizontalAdvance(state) > stateLine.width() && state.endsWith(" left")) {
    state.chop(5);
  }
  painter.drawText(stateLine, Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(state, Qt::ElideRight, stateLine.width()));
}

}  // namespace ui
