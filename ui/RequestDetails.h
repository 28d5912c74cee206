// Who asked, and what they got: one details line per request the server
// answered (time, client address, method, path, status, bytes, duration
// and User-Agent, and why an answer broke off). The log list keeps its own
// lines as they are; the details are reached from it: its tooltip shows the
// newest requests, and its context menu opens this view of the requests of
// the run (the newest 10,000, in a table, newest last).
//
// Threading: RequestDetails is a widget of the main thread. RequestInbox
// carries the details lines from the connection threads to it in batches,
// without a task per request: a flood of requests costs the main thread a
// bounded number of hand-offs, and the log's own batches stay whole.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "base/Mutex.h"
#include "http/RequestSummary.h"

class QStandardItemModel;
class QTreeView;

namespace ui {

// "14:02:33  192.168.1.7  GET /test/Game.jar  200  61852 bytes  1.3 s
//  User-Agent: Nokia6300/2.0" on one line, with "  broke off: <reason>"
// when the answer did not go out in full.
QString RequestDetailsLine(const http::TNetHTTPRequestSummary& summary, const QString& timeText);

// A request's summary and the time of day it ended, in the log's format.
struct RequestArrival {
  http::TNetHTTPRequestSummary Summary;
  QString Time;
};

class RequestInbox {
 public:
  // Any thread. True when the inbox was empty: the caller then has the main
  // thread Take what gathers.
  bool Put(RequestArrival arrival);
  // Main thread: everything put since the last take, in its order.
  std::vector<RequestArrival> Take();

 private:
  base::Mutex Lock;
  std::vector<RequestArrival> Pending GUARDED_BY(Lock);
};

class RequestDetails : public QWidget {
 public:
  // A window of its own, hidden until shown.
  explicit RequestDetails(QWidget* parent);

  static constexpr int kKept = 10000;

  void Append(const std::vector<RequestArrival>& arrivals);
  // The details lines of the requests kept, oldest first.
  const QStringList& Lines() const { return All; }
  // The newest lines (at most count), oldest of them first.
  QString Newest(int count) const;
  // The table: a row per request, a column per detail.
  QStandardItemModel* Table() const { return Rows; }

 private:
  QTreeView* View;           // owned by the window
  QStandardItemModel* Rows;  // owned by the window
  QStringList All;
};

}  // namespace ui
