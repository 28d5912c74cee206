/*
 * Turns each finished request's summary into one details line and one table row. RequestInbox
 * gathers summaries from connection threads under its lock, and the main thread takes them in
 * batches and passes each batch to Append. Append fills the model and the list of lines in the
 * same order and trims both by the same count, so row i and line i always describe the same
 * request.
 */
#include "ui/RequestDetails.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ui/LocalText.h"
#include "ui/WindowStyle.h"

namespace ui {

namespace {

// Under a second this shows whole milliseconds, otherwise seconds to one decimal: 250 ms gives
// "250 ms" and 1300 ms gives "1.3 s". 999.6 ms is still below 1000, so it shows as "1000 ms".
QString DurationText(std::chrono::steady_clock::duration duration) {
  const double ms = std::chrono::duration<double, std::milli>(duration).count();
  return ms < 1000 ? QString::number(ms, 'f', 0) + " ms"
                   : QString::number(ms / 1000, 'f', 1) + " s";
}

}  // namespace

// An empty User-Agent is written as "(none)". The broke-off part is added only when a failure
// reason exists.
QString RequestDetailsLine(const http::TNetHTTPRequestSummary& summary, const QString& timeText) {
  QString line =
      timeText + "  " + FromBytes(summary.RemoteAddress) + "  " + FromBytes(summary.Method) + " " +
      FromBytes(summary.Path) + "  " + QString::number(summary.ResponseCode) + "  " +
      QString::number(summary.BytesSent) + " bytes  " + DurationText(summary.Duration) +
      "  User-Agent: " +
      (summary.UserAgent.empty() ? QStringLiteral("(none)") : FromBytes(summary.UserAgent));
  if (!summary.Failure.empty()) {
    line += "  broke off: " + FromBytes(summary.Failure);
  }
  return line;
}

RequestDetails::RequestDetails(QWidget* parent)
    : QWidget(parent, Qt::Window), View(new QTreeView(this)), Rows(new QStandardItemModel(this)) {
  setObjectName("RequestDetails");
  setWindowTitle("Requests");
  ApplyClassicLook(*this);
  resize(720, 220);
  Rows->setHorizontalHeaderLabels({"Time", "Client", "Method", "Path", "Status", "Bytes",
                                   "Duration", "User-Agent", "Broke off"});
  View->setModel(Rows);
  View->setRootIsDecorated(false);
  View->setUniformRowHeights(true);
  View->setAlternatingRowColors(true);
  View->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (const auto& [column, width] :
       {std::pair{0, 60}, {1, 90}, {2, 50}, {3, 150}, {4, 45}, {5, 70}, {6, 60}, {7, 200}}) {
    View->setColumnWidth(column, width);
  }
  auto* page = new QVBoxLayout(this);  // owned by the window
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(View);
}

// Only the push that lifts the size from zero to one returns true. Later puts before the next Take
// return false, so one batch asks the main thread for a single hand-off.
bool RequestInbox::Put(RequestArrival arrival) {
  base::MutexLock hold(Lock);
  Pending.push_back(std::move(arrival));
  return Pending.size() == 1;
}

// The exchange leaves Pending empty, so the next Put returns true again and asks for a new
// hand-off.
std::vector<RequestArrival> RequestInbox::Take() {
  base::MutexLock hold(Lock);
  return std::exchange(Pending, {});
}

void RequestDetails::Append(const std::vector<RequestArrival>& arrivals) {
  for (const RequestArrival& arrival : arrivals) {
    const http::TNetHTTPRequestSummary& request = arrival.Summary;
    const QString line = RequestDetailsLine(request, arrival.Time);
    QList<QStandardItem*> row;
    for (const QString& text :
         {arrival.Time, FromBytes(request.RemoteAddress), FromBytes(request.Method),
          FromBytes(request.Path), QString::number(request.ResponseCode),
          QString::number(request.BytesSent), DurationText(request.Duration),
          FromBytes(request.UserAgent), FromBytes(request.Failure)}) {
      auto* cell = new QStandardItem(text);  // the model takes it
      // Every cell of a row carries the whole line as its tooltip, so hovering any column shows
      // the full details.
      cell->setToolTip(line);
      cell->setEditable(false);
      row << cell;
    }
    if (!request.Failure.empty()) {
      for (QStandardItem* cell : row) {
        cell->setForeground(QColor(160, 0, 0));
      }
    }
    Rows->appendRow(row);
    All << line;
  }
  // The oldest go in one step, so a flood costs one removal per batch.
  const int excess = Rows->rowCount() - kKept;
  if (excess > 0) {
    Rows->removeRows(0, excess);
    All.remove(0, excess);
  }
  View->scrollToBottom();
}

QString RequestDetails::Newest(int count) const {
  // With 3 lines kept and a count of 8, the start index is clamped to 0 and all three lines are
  // joined.
  return All.mid(std::max<qsizetype>(0, All.size() - count)).join('\n');
}

}  // namespace ui
