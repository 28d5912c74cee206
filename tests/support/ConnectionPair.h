// Test helper: a server-side TNetTCPConnection on 127.0.0.1 (a port the
// system picks) and the raw client socket connected to it, for reading the
// exact bytes a response puts on the wire.
//
// Threading: the test's thread drives both ends.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "net/TNetIOHandlerSocket.h"
#include "net/TNetSocketHandle.h"
#include "net/TNetTCPConnection.h"

namespace testsupport {

class ConnectionPair {
 public:
  ConnectionPair() {
    Listener.OpenSocket();
    Listener.IP = "127.0.0.1";
    Listener.Port = 0;
    Listener.BindLocal();
    Listener.StartListening(4);
    Client.OpenSocket();
    Client.RemoteIP = "127.0.0.1";
    Client.RemotePort = Listener.Port;
    Client.ConnectRemote();
    auto handler = std::make_unique<net::TNetIOHandlerSocket>();
    handler->OpenChannel();
    if (!handler->Binding()->AcceptFrom(Listener)) {
      throw std::runtime_error("accept failed");
    }
    Server.SetIOHandler(std::move(handler));
  }

  // Closes the server side and returns every byte the client received, up
  // to the close (or 2 s of silence).
  std::string Received() {
    Server.CloseConnection();
    std::string bytes;
    char block[65536];
    while (Client.WaitReadable(2000)) {
      const int got = Client.ReceiveBytes(block, sizeof block, 0);
      if (got <= 0) {
        break;
      }
      bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  net::TNetSocketHandle Listener;
  net::TNetSocketHandle Client;
  net::TNetTCPConnection Server;
};

}  // namespace testsupport
