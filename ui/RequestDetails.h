// Who asked, and what they got: one details line per request the server
// answered (time, client address, method, path, status, bytes, duration
// and User-Agent, and why an answer broke off). The log list keeps its own
// lines as they are; the details are reached from it: its tooltip shows the
// newest requests, and its context menu opens this view of every request
// of the run, newest last.
//
// Threading: RequestDetails is a widget of the main thread. RequestInbox
// carries the details lines from the connection threads to it in batches,
// without a task per request: a flood of requests costs the main thread a
// bounded number of hand-offs, and the log's own batches stay whole.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/Mutex.h"
#include "http/RequestSummary.h"

class QPlainTextEdit;

namespace ui {

// "14:02:33  192.168.1.7  GET /test/Game.jar  200  61,852 bytes  1.3 s
//  User-Agent: Nokia6300/2.0" on one line, with "  broke off: <reason>"
// when the answer did not go out in full.
QString RequestDetailsLine(const http::TNetHTTPRequestSummary& summary, const QString& timeText);

class RequestInbox {
 public:
  // Any thread. True when the inbox was empty: the caller then has the main
  // thread Take what gathers.
  bool Put(QString line);
  // Main thread: every line put since the last take, in their order.
  QStringList Take();

 private:
  base::Mutex Lock;
  QStringList Pending GUARDED_BY(Lock);
};

class RequestDetails : public QWidget {
 public:
  // A window of its own, hidden until shown.
  explicit RequestDetails(QWidget* parent);

  void Append(const QStringList& lines);
  const QStringList& Lines() const { return All; }
  // The newest lines (at most count), oldest of them first.
  QString Newest(int count) const;

 private:
  QPlainTextEdit* Text;  // owned by the window
  QStringList All;
};

}  // namespace ui
