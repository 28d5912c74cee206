// One operating-system thread with a chosen stack size, as an owned handle:
// Start runs an entry function on a new POSIX thread, Join waits for it. A
// handle that still holds a thread when it is destroyed joins it, or
// detaches it when the thread destroys its own handle.
//
// Threading: the handle is owned by one thread at a time; it may be moved
// to another owner (for example to a reaper that joins finished threads).
#pragma once

#include <pthread.h>

#include <cstddef>

namespace net {

class TNetNativeThread {
 public:
  using Entry = void* (*)(void* argument);

  TNetNativeThread() = default;
  TNetNativeThread(TNetNativeThread&& other) noexcept;
  TNetNativeThread& operator=(TNetNativeThread&& other) noexcept;
  TNetNativeThread(const TNetNativeThread&) = delete;
  TNetNativeThread& operator=(const TNetNativeThread&) = delete;
  ~TNetNativeThread();

  // Starts entry(argument) on a new thread; stackSize 0 keeps the system's
  // default. Failure raises ENetThreadError "Thread creation error: ...".
  void Start(Entry entry, void* argument, std::size_t stackSize);
  // Waits for the thread to end; nothing without a thread or on the thread
  // itself (which cannot wait for its own end).
  void Join();
  bool Joinable() const { return Running; }
  // True when called on this thread.
  bool IsCurrent() const;

 private:
  void Release();

  pthread_t Handle{};
  bool Running = false;
};

}  // namespace net
