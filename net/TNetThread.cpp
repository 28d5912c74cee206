/*
 * Runs the thread's life cycle. Resume starts the system thread through Run, which runs Body and
 * then either reports the end to the Reaper or, when self-freeing, deletes the object and hands
 * its handle to the Reaper. Body repeats RunOnce until terminated, and parks in ParkWhileStopped
 * whenever the thread is stopped. Stop state changes under StopLock, suspension and start under
 * StateGuard, and Wake rouses parked or pausing threads.
 */
#include "net/TNetThread.h"

#include "net/NetErrors.h"

namespace net {

// StopFlag starts as createSuspended, so a suspended thread stays stopped until Launch clears it;
// SuspendedFlag starts true either way.
TNetThread::TNetThread(bool createSuspended) : StopFlag(createSuspended) {}

TNetThread::~TNetThread() {
  // Cleared so that a body ending during this destructor makes Run report Ended and return,
  // instead of deleting the object being destroyed.
  SelfFreeingFlag = false;
  StopThread();
  TNetThread::ReleaseResources();
}

void TNetThread::StopThread() {
  {
    base::MutexLock state(StateGuard);
    // Joining a thread that never started, or joining from the thread itself, cannot work, so both
    // return at once.
    if (!Native.Joinable() || Native.IsCurrent()) {
      return;
    }
  }
  RequestTermination();
  // Resume clears suspension so a parked thread wakes, sees Terminated and ends before Join.
  Resume();
  Native.Join();
}

bool TNetThread::IsCurrentThread() {
  base::MutexLock state(StateGuard);
  return Native.IsCurrent();
}

bool TNetThread::Suspended() {
  base::MutexLock state(StateGuard);
  return SuspendedFlag;
}

bool TNetThread::IsStopped() {
  base::RecursiveMutexLock stop(StopLock);
  return Terminated() || StopFlag || Suspended();
}

void TNetThread::Launch() {
  base::RecursiveMutexLock stop(StopLock);
  if (IsStopped()) {
    StopFlag = false;
    Resume();
  }
}

void TNetThread::Halt() {
  base::RecursiveMutexLock stop(StopLock);
  if (!IsStopped()) {
    if (StopKind == skTerminate) {
      RequestTermination();
    }
    StopFlag = true;
  }
}

void TNetThread::RequestTermination() {
  {
    base::RecursiveMutexLock stop(StopLock);
    StopFlag = true;
    TerminatedFlag = true;
  }
  // Ends a pause; a parked thread goes on waiting while it stays suspended.
  base::MutexLock state(StateGuard);
  Wake.NotifyAll();
}

void TNetThread::PauseUnlessTerminated(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  base::MutexLock state(StateGuard);
  while (!Terminated()) {
    // The flag is set before StateGuard is taken to notify, and checked under StateGuard here, so
    // no wake is lost; a timeout returns, a spurious wake loops.
    if (!Wake.WaitUntil(StateGuard, deadline)) {
      return;
    }
  }
}

void TNetThread::TerminateAndWaitFor() {
  if (SelfFreeing()) {
    throw ENetThreadTerminateAndWaitFor(kTerminateAndWaitForSelfFreeing);
  }
  RequestTermination();
  {
    base::MutexLock state(StateGuard);
    // A started thread may be parked; clearing suspension lets ParkWhileStopped return false so
    // WaitFor ends.
    if (Started) {
      SuspendedFlag = false;
      Wake.NotifyAll();
    }
  }
  WaitFor();
}

void TNetThread::Resume() {
  base::MutexLock state(StateGuard);
  if (!Started) {
    // Counted before the start so WaitIdle cannot miss a starting thread; undone when the start
    // fails.
    Reaper->Started();
    try {
      Native.Start(&TNetThread::Run, this, StackSize);
    } catch (...) {
      Reaper->Ended();
      throw;
    }
    Started = true;
  }
  SuspendedFlag = false;
  Wake.NotifyAll();
}

void TNetThread::WaitFor() {
  Native.Join();
}

void TNetThread::ReleaseResources() {
  AttachedData.reset();
}

void TNetThread::NotifyThreadException(const std::exception& error) {
  if (OnException) {
    OnException(*this, error);
  }
}

void TNetThread::NotifyStopped() {
  if (OnStopped) {
    OnStopped(*this);
  }
}

void* TNetThread::Run(void* argument) {
  auto* self = static_cast<TNetThread*>(argument);
  self->Body();
  // Copied before delete self, so the reaper outlives the object.
  std::shared_ptr<TNetThreadReaper> reaper = self->Reaper;
  if (!self->SelfFreeing()) {
    reaper->Ended();
    return nullptr;
  }
  TNetNativeThread handle;
  {
    base::MutexLock state(self->StateGuard);
    // A thread cannot join itself, so its handle leaves the object and the reaper joins it later.
    handle = std::move(self->Native);
  }
  delete self;
  reaper->Finished(std::move(handle));
  return nullptr;
}

bool TNetThread::ParkWhileStopped() {
  {
    base::RecursiveMutexLock stop(StopLock);
    if (!IsStopped()) {
      return true;
    }
    if (Terminated()) {
      return false;
    }
    // Set while StopLock is still held: otherwise a Launch could clear the stop and resume in
    // between, and the thread would then park with nobody to wake it.
    base::MutexLock state(StateGuard);
    SuspendedFlag = true;
  }
  base::MutexLock state(StateGuard);
  while (SuspendedFlag) {
    Wake.Wait(StateGuard);
  }
  return !Terminated();
}

void TNetThread::RunSteps() {
  try {
    while (!IsStopped()) {
      RunStep();
    }
  } catch (...) {
    FinishRun();
    throw;
  }
  FinishRun();
}

void TNetThread::RunOnce() {
  try {
    PrepareRun();
    RunSteps();
  } catch (...) {
    ReleaseResources();
    throw;
  }
  ReleaseResources();
}

void TNetThread::Body() {
  std::exception_ptr failure;
  try {
    StartingUp();
    // With skSuspend, Halt makes the thread notify and park until Launch; with skTerminate, Halt
    // sets Terminated, so this loop ends.
    while (!Terminated()) {
      if (IsStopped()) {
        NotifyStopped();
        if (!ParkWhileStopped()) {
          break;
        }
      }
      RunOnce();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    // ShuttingDown runs even after a failure; its own exception is kept only when the body raised
    // none.
    ShuttingDown();
  } catch (...) {
    if (!failure) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      RecordTermination(base::ErrorClassName(error).c_str(), error.what());
      try {
        NotifyThreadException(error);
      } catch (...) {
        // The thread ends normally whatever its exception handler does.
      }
    } catch (...) {
      RecordTermination("(unknown)", "");
    }
    // Marks the thread terminated after an error, so Terminated() reports it.
    RequestTermination();
  }
}

void TNetThread::RecordTermination(const char* className, const std::string& message) {
  TerminatingClass = className;
  TerminatingMessage = message;
}

}  // namespace net
