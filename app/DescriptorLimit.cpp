/*
 * Reads and raises the soft RLIMIT_NOFILE limit, and derives from it how many connections may be
 * open at once.
 */
#include "app/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace app {

long RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);  // refused: the old limit stays, and is reported
  }
  return DescriptorLimit();
}

long DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    // 1000 + 64 + 1 is the smallest limit at which ConnectionCap yields the full 1000.
    return kMostConnections + kDescriptorReserve + 1L;  // no limit to keep below
  }
  return static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1L << 30));
}

int ConnectionCap(long descriptorLimit) {
  // Example: a limit of 256 gives 256 - 64 - 1 = 191; a limit of 60 gives 1.
  return static_cast<int>(
      std::clamp<long>(descriptorLimit - kDescriptorReserve - 1, 1, kMostConnections));
}

}  // namespace app
