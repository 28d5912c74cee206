// The locks of the system, in a form whose use clang checks (see
// ThreadAnnotations.h): Mutex with its scoped holder MutexLock, CondVar for
// waiting under a Mutex, and RecursiveMutex with RecursiveMutexLock for the
// few locks that the same thread may take again by design.
//
// A member a lock protects is declared GUARDED_BY(thatLock); a private
// helper that expects the lock held is declared REQUIRES(thatLock). A Mutex
// is never taken twice by one thread: a public method that locks and is also
// needed under the lock gets a private "...Locked" twin that REQUIRES it.
//
// Threading: every lock may be taken and given back from any thread, but
// only by the thread that holds it. None of these types can be copied or
// moved.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/ThreadAnnotations.h"

namespace base {

// A plain, non-recursive lock.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { Impl.lock(); }
  void Unlock() RELEASE() { Impl.unlock(); }

 private:
  friend class CondVar;
  std::mutex Impl;
};

// Holds a lock (Mutex or RecursiveMutex) from construction to the end of
// the scope.
template <class Lockable>
class SCOPED_CAPABILITY ScopedLock {
 public:
  explicit ScopedLock(Lockable& lock) ACQUIRE(lock) : Held(lock) { Held.Lock(); }
  ~ScopedLock() RELEASE() { Held.Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lockable& Held;
};

using MutexLock = ScopedLock<Mutex>;

// Lets a thread that holds a Mutex sleep until another thread notifies it.
// Each wait names the Mutex, which must be held: the wait gives it back while
// sleeping and holds it again when it returns. Wakes may be spurious, so the
// caller tests its condition in a loop around the wait, under the lock:
//   MutexLock lock(Guard);
//   while (!Ready) Changed.Wait(Guard);
// All waits on one CondVar use the same Mutex.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void Wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> held(mutex.Impl, std::adopt_lock);
    Impl.wait(held);
    held.release();  // the caller's MutexLock still owns the lock
  }
  // As Wait, but returns false once the deadline has passed without a wake.
  bool WaitUntil(Mutex& mutex, std::chrono::steady_clock::time_point deadline) REQUIRES(mutex) {
    std::unique_lock<std::mutex> held(mutex.Impl, std::adopt_lock);
    const bool woken = Impl.wait_until(held, deadline) == std::cv_status::no_timeout;
    held.release();  // the caller's MutexLock still owns the lock
    return woken;
  }
  // Wakes every waiting thread; the caller may hold the Mutex or not.
  void NotifyAll() { Impl.notify_all(); }

 private:
  std::condition_variable Impl;
};

// A lock the thread that holds it may take again; it is free once every
// Lock has had its Unlock. Only for locks documented as re-entrant, where a
// callback run under the lock may come back through the same object; the
// checks do not see re-entry, so they cannot tell whether it happens.
class CAPABILITY("recursive mutex") RecursiveMutex {
 public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void Lock() ACQUIRE() { Impl.lock(); }
  void Unlock() RELEASE() { Impl.unlock(); }

 private:
  std::recursive_mutex Impl;
};

using RecursiveMutexLock = ScopedLock<RecursiveMutex>;

}  // namespace base
