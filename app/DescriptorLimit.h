// The process's descriptor limit and what the server may take of it. Every
// connection holds a descriptor; the window, its display connection, the
// suites' files and the listening socket need some too, so connections are
// capped below the limit with a reserve kept for the rest.
//
// Threading: any thread; RaiseDescriptorLimit belongs at the program's start,
// before other threads run.
#pragma once

namespace app {

// Descriptors kept for everything but connections.
inline constexpr int kDescriptorReserve = 64;
// The most connections the program serves at once, whatever the limit.
inline constexpr int kMostConnections = 1000;

// Raises the soft descriptor limit to the hard one; returns the soft limit
// in force afterwards (unchanged when raising is refused).
long RaiseDescriptorLimit();
// The soft descriptor limit in force.
long DescriptorLimit();
// The cap on simultaneous connections for a descriptor limit: at most
// kMostConnections, always below the limit less the reserve, at least 1.
int ConnectionCap(long descriptorLimit);

}  // namespace app
