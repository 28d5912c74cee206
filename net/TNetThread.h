// A worker thread with a body loop and a stop state: the body calls
// PrepareRun, then RunStep again and again while the thread is not stopped,
// then FinishRun and ReleaseResources; a stopped thread parks until Launch
// wakes it, a terminated one ends. Halt stops it (and in skTerminate mode
// also asks it to end), RequestTermination asks it to end, and
// TerminateAndWaitFor asks and waits. An exception that leaves the body is
// recorded (TerminatingClass, TerminatingMessage) and ends the thread.
//
// The operating-system thread starts at the first Launch (or Resume): the
// body's virtual hooks cannot run before the derived object is complete, so
// a thread made "not suspended" also waits for that first call. StackSize
// (0: the system's default) applies from that start.
//
// A SelfFreeing thread deletes its own object when its body ends and hands
// its handle to its Reaper, which joins it; nobody may touch such a thread
// once it may have ended. Deleting a running thread that does not free
// itself asks it to end and waits for it first; a class that adds members
// its body uses must call StopThread() at the start of its destructor.
//
// Threading: StopLock (re-entrant, as Launch and Halt call IsStopped while
// holding it) guards the stop flag; StateGuard guards the suspended state
// and the start of the system thread; the terminated and self-freeing flags
// are atomic. Launch, Halt, RequestTermination and IsStopped may be called
// from any thread; the hooks run on the thread itself. Configuration
// (StackSize, Reaper, callbacks, StopKind) is set before the first Launch.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/Mutex.h"
#include "net/TNetNativeThread.h"
#include "net/TNetThreadReaper.h"

namespace net {

enum TNetStopKind { skTerminate, skSuspend };

// The seven priority levels of a thread; tpNormal is the middle one.
enum TNetThreadPriority {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical
};

// Base of the objects a thread can carry as AttachedData.
class TNetAttachedData {
 public:
  virtual ~TNetAttachedData() = default;
};

class TNetThread;
using TNetThreadExceptionEvent =
    std::function<void(TNetThread& thread, const std::exception& error)>;
using TNetThreadEvent = std::function<void(TNetThread& thread)>;

class TNetThread {
 public:
  explicit TNetThread(bool createSuspended = true);
  TNetThread(const TNetThread&) = delete;
  TNetThread& operator=(const TNetThread&) = delete;
  virtual ~TNetThread();

  // Clears the stop flag and resumes the thread, when it is stopped.
  virtual void Launch();
  // Sets the stop flag (and in skTerminate mode asks the thread to end),
  // when it is not stopped.
  virtual void Halt();
  // Sets the stop flag and the terminated flag.
  virtual void RequestTermination();
  // Asks the thread to end, wakes it if parked and waits for its end. On a
  // SelfFreeing thread raises ENetThreadTerminateAndWaitFor.
  virtual void TerminateAndWaitFor();
  // Terminated, stop flag set, or suspended (also before its start).
  bool IsStopped();
  // Waits up to timeout on the thread itself, returning at once when
  // termination is asked for (before or during the wait): a pause that
  // never holds up a stop.
  void PauseUnlessTerminated(std::chrono::milliseconds timeout);

  // Starts the system thread on the first call, else wakes a parked one.
  void Resume();
  // Waits for the system thread to end (nothing before its start).
  void WaitFor();
  bool Terminated() const { return TerminatedFlag; }
  // True when called on this thread.
  bool IsCurrentThread();
  bool Suspended();
  bool SelfFreeing() const { return SelfFreeingFlag; }
  void SetSelfFreeing(bool value) { SelfFreeingFlag = value; }

  std::unique_ptr<TNetAttachedData> AttachedData;
  TNetStopKind StopKind = skTerminate;
  // Kept for the thread's owner; Linux threads of normal scheduling have no
  // per-thread priority, so the value is not applied.
  TNetThreadPriority Priority = tpNormal;
  std::size_t StackSize = 0;
  std::shared_ptr<TNetThreadReaper> Reaper = TNetThreadReaper::Process();
  // The exception that ended the thread: its class name and message.
  std::string TerminatingClass;
  std::string TerminatingMessage;
  TNetThreadExceptionEvent OnException;
  TNetThreadEvent OnStopped;

 protected:
  virtual void FinishRun() {}
  virtual void ShuttingDown() {}
  virtual void StartingUp() {}
  virtual void PrepareRun() {}
  // Frees AttachedData.
  virtual void ReleaseResources();
  virtual void NotifyThreadException(const std::exception& error);
  virtual void NotifyStopped();
  virtual void RunStep() = 0;

  // Asks a running thread to end and waits for it (not on the thread
  // itself); for the destructors of derived classes.
  void StopThread();

 private:
  static void* Run(void* self);
  void Body();
  void RunOnce();
  void RunSteps();
  // Parks the thread while it stays stopped; false when it should end.
  bool ParkWhileStopped();
  void RecordTermination(const char* className, const std::string& message);

  base::RecursiveMutex StopLock;
  bool StopFlag GUARDED_BY(StopLock);
  base::Mutex StateGuard;
  base::CondVar Wake;
  bool SuspendedFlag GUARDED_BY(StateGuard) = true;
  bool Started GUARDED_BY(StateGuard) = false;
  std::atomic<bool> TerminatedFlag{false};
  std::atomic<bool> SelfFreeingFlag{false};
  TNetNativeThread Native;
};

}  // namespace net
