// A connection a server has accepted; owned by the server's peer thread.
//
// Threading: as TNetTCPConnection.
#pragma once

#include "net/TNetTCPConnection.h"

namespace net {

class TNetTCPServer;

class TNetTCPServerConnection : public TNetTCPConnection {
 public:
  explicit TNetTCPServerConnection(TNetTCPServer* server) : Server(server) {}

  TNetTCPServer* Server;  // not owned
};

}  // namespace net
