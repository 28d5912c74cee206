// The thread that drops stale sessions while a server with sessions on is
// active: every 1000 ms it drops the sessions of its list that have gone
// stale, and when it is asked to end it drops all of them, then ends.
// It starts running when made, at idle priority, and does not free itself;
// its owner ends it with TerminateAndWaitFor (or by destroying it), which
// wakes it at once instead of waiting for the turn to finish.
//
// Threading: made, ended and destroyed by the server's owner thread; the
// loop runs on the thread itself, pausing between turns in a way that a
// termination request cuts short. The list must outlive the thread.
#pragma once

#include "http/TNetHTTPCustomSessionList.h"
#include "net/TNetThread.h"

namespace http {

class TNetHTTPSessionCleanerThread : public net::TNetThread {
 public:
  static constexpr int kTurnMilliseconds = 1000;

  explicit TNetHTTPSessionCleanerThread(TNetHTTPCustomSessionList& list);
  ~TNetHTTPSessionCleanerThread() override;

 protected:
  // Sleeps one turn (or until asked to end), then drops the stale sessions,
  // or every session once asked to end.
  void RunStep() override;
  // Drops every session that is left.
  void FinishRun() override;

 private:
  TNetHTTPCustomSessionList& SessionList;
};

}  // namespace http
