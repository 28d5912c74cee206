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

void TNetHTTPSessionCleanerThread::RequestTermination() {
  TNetThread::RequestTermination();
  base::MutexLock lock(WaitGuard);
  WakeUp.NotifyAll();
}

void TNetHTTPSessionCleanerThread::RunStep() {
  {
    base::MutexLock lock(WaitGuard);
    const auto turnEnd =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnMilliseconds);
    while (!Terminated()) {
      if (!WakeUp.WaitUntil(WaitGuard, turnEnd)) {
        break;  // the turn is over
      }
    }
  }
  SessionList.DropStaleSessions(Terminated());
}

void TNetHTTPSessionCleanerThread::FinishRun() {
  SessionList.DropStaleSessions(true);
}

}  // namespace http
