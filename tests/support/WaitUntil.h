// Waiting in tests: for a condition with a time limit, and the time passed
// since a moment.
//
// Threading: any thread; the condition is called on the waiting thread and
// must read what other threads write through atomics or locks.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// True once condition holds, false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Milliseconds since start.
inline long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace testsupport
