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
  std::lock_guard lock(WaitGuard);
  WakeUp.notify_all();
}

void TNetHTTPSessionCleanerThread::RunStep() {
  {
    std::unique_lock lock(WaitGuard);
    WakeUp.wait_for(lock, std::chrono::milliseconds(kTurnMilliseconds),
                    [this] { return Terminated(); });
  }
  SessionList.DropStaleSessions(Terminated());
}

void TNetHTTPSessionCleanerThread::FinishRun() {
  SessionList.DropStaleSessions(true);
}

}  // namespace http
