/*
 * Builds the SIGINT and SIGTERM set and adds it to the calling thread's blocked mask, leaving its
 * other blocked signals as they are.
 */
#include "base/StopSignalSet.h"

#include <pthread.h>

namespace base {

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void BlockStopSignals() {
  const sigset_t set = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace base
