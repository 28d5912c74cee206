// A TNetTCPConnection over a real loopback socket: a listening binding on
// 127.0.0.1 (a port the system picks), a client binding (the peer)
// connected to it, and the accepted side as the connection's handler. The
// peer sends and reads raw bytes, or takes everything the connection wrote
// once it closes. For what only sockets show (resets, signals, descriptor
// numbers, closing from another thread) and for the exact bytes on the
// wire; ScriptedIOHandler plays a peer without a socket. Also the steps
// that make such a pair, for tests of the socket layer itself.
//
// Threading: the test's thread drives both ends; a test that blocks the
// connection on one thread may use the peer (or close the connection's
// socket) from another, as a server's shutdown does.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "net/TNetIOHandlerSocket.h"
#include "net/TNetSocketHandle.h"
#include "net/TNetTCPConnection.h"

namespace testsupport {

inline void ListenOnLoopback(net::TNetSocketHandle& listener) {
  listener.OpenSocket();
  listener.IP = "127.0.0.1";
  listener.Port = 0;
  listener.BindLocal();
  listener.StartListening(16);
}

inline void ConnectTo(net::TNetSocketHandle& client, int port) {
  client.OpenSocket();
  client.RemoteIP = "127.0.0.1";
  client.RemotePort = port;
  client.ConnectRemote();
}

// Accepts the next connection on listener into a new socket handler.
inline std::unique_ptr<net::TNetIOHandlerSocket> AcceptHandler(net::TNetSocketHandle& listener) {
  auto handler = std::make_unique<net::TNetIOHandlerSocket>();
  handler->OpenChannel();
  if (!handler->Binding()->AcceptFrom(listener)) {
    throw std::runtime_error("accept failed");
  }
  return handler;
}

// A connection (Server side) with its peer (Peer), both on loopback.
class LoopbackPair {
 public:
  LoopbackPair() {
    ListenOnLoopback(Listener);
    ConnectTo(Peer, Listener.Port);
    Server.SetIOHandler(AcceptHandler(Listener));
  }

  // Sends every byte from the peer.
  void PeerSend(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      int sent = Peer.SendBytes(bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
      if (sent <= 0) {
        throw std::runtime_error("peer send failed");
      }
      done += static_cast<std::size_t>(sent);
    }
  }

  // Reads what reaches the peer until count bytes came or 2 s of silence.
  std::string PeerReceive(std::size_t count) {
    std::string bytes;
    char block[65536];
    while (bytes.size() < count && Peer.WaitReadable(2000)) {
      int got = Peer.ReceiveBytes(block, sizeof block, 0);
      if (got <= 0) {
        break;
      }
      bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  void PeerClose() { Peer.ReleaseSocket(); }

  // Closes the connection and returns every byte that reached the peer, up
  // to the close (or 2 s of silence): the exact bytes a response put on
  // the wire.
  std::string CloseAndReceive() {
    Server.CloseConnection();
    return PeerReceive(std::string::npos);
  }

  net::TNetSocketHandle Listener;
  net::TNetSocketHandle Peer;
  net::TNetTCPConnection Server;
};

}  // namespace testsupport
