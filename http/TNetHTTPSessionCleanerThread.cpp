/*
 * Drives the session list's DropStaleSessions from an idle-priority thread launched at
 * construction: each step pauses up to kTurnMilliseconds unless terminated, then passes the
 * termination flag, and FinishRun passes true.
 */
#include "http/TNetHTTPSessionCleanerThread.h"

#include <chrono>

namespace http {

TNetHTTPSessionCleanerThread::TNetHTTPSessionCleanerThread(TNetHTTPCustomSessionList& list)
    : TNetThread(false), SessionList(list) {
  Priority = net::tpIdle;
  Launch();
}

TNetHTTPSessionCleanerThread::~TNetHTTPSessionCleanerThread() {
  StopThread();
}

void TNetHTTPSessionCleanerThread::RunStep() {
  PauseUnlessTerminated(std::chrono::milliseconds(kTurnMilliseconds));
  SessionList.DropStaleSessions(Terminated());
}

void TNetHTTPSessionCleanerThread::FinishRun() {
  SessionList.DropStaleSessions(true);
}

}  // namespace http
