// Starts a server under test (a TNetTCPServer or any server built on it)
// on 127.0.0.1 and a port the system picks, and reads that port back, so
// that suites running at the same time never compete for a port.
//
// Threading: the server's owner thread, as for any activation.
#pragma once

#include "net/TNetSocketHandle.h"
#include "net/TNetTCPServer.h"

namespace testsupport {

// Adds a binding on 127.0.0.1 and port 0, activates the server and returns
// the port the system gave the binding.
inline int StartOnLoopback(net::TNetTCPServer& server) {
  net::TNetSocketHandle& binding = server.Bindings().Add();
  binding.IP = "127.0.0.1";
  binding.Port = 0;
  server.SetActive(true);
  return binding.Port;
}

}  // namespace testsupport
