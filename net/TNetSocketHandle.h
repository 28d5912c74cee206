// One IPv4 socket with its local and peer addresses (a "binding"): open,
// bind (one port or a port range), listen, accept, wait, receive, send, close.
//
// Threading: the owning thread makes every call. The one exception is
// ReleaseSocket, which another thread may call while the owner waits,
// receives, sends or accepts on the socket (server shutdown). The socket is
// shut down at once, which wakes the owner within milliseconds, but its
// descriptor is closed only when the last call that was using it has
// returned; a call that starts after the release finds no socket. So a
// thread can never use a descriptor number that the system has meanwhile
// given to a new connection. Guard protects the current socket; the address
// fields belong to the owning thread.
#pragma once

#include <memory>
#include <string>

#include "base/Mutex.h"
#include "net/TNetStack.h"

namespace net {

class TNetSocketHandle {
 public:
  explicit TNetSocketHandle(int defaultPort = 0);
  ~TNetSocketHandle();
  TNetSocketHandle(const TNetSocketHandle&) = delete;
  TNetSocketHandle& operator=(const TNetSocketHandle&) = delete;

  // Copies IP, Port, RemoteIP and RemotePort (not the socket).
  void Assign(const TNetSocketHandle& source);

  // Releases any socket, then makes a new one; failure raises
  // ENetInvalidSocket "Cannot allocate socket.".
  void OpenSocket(int type = kSocketTypeStream, int protocol = 0);
  // Shuts the socket down and closes it (once no call uses it any more).
  // Results are not checked; addresses are kept. Any thread may call it.
  void ReleaseSocket();
  // No socket (an open one is released first), empty addresses, ports 0.
  void ClearState();

  // Binds to IP and Port, or with Port 0 and a client port range to the
  // highest free port of the range.
  void BindLocal();
  // One bind to IP and Port: false when the address is in use.
  bool TryBindOnce();
  void StartListening(int backlog);
  // Accepts a connection on listening. False when the accept was interrupted
  // or the listening socket is closed (also when it is closed meanwhile).
  bool AcceptFrom(TNetSocketHandle& listening);
  // True when the socket is readable within timeout ms (kWaitForever: no
  // limit). Without a socket raises ENetConnClosedGracefully.
  bool WaitReadable(int timeout);
  // The same wait on another binding's socket.
  bool WaitOtherReadable(TNetSocketHandle& other, int timeout);

  // One receive or send; the raw result (-1 with the error in
  // SharedStack().LastSocketError()). Without a socket: -1, error 10038.
  int ReceiveBytes(void* buffer, int length, int flags);
  int SendBytes(const void* buffer, int length, int flags);
  // Sends up to length bytes of an open file from fileOffset (which moves
  // on), inside the kernel; as SendBytes otherwise.
  int SendFileBytes(int file, std::int64_t& fileOffset, int length);
  // Client side: connects to RemoteIP and RemotePort; a failure raises.
  void ConnectRemote(int family = kAddressFamilyIPv4);

  // Sets a socket option; a failure raises the socket error.
  void SetOption(int level, int name, const void* value, int length);
  // IP and Port from the socket's local address; RemoteIP and RemotePort
  // from its peer.
  void RefreshLocal();
  void RefreshPeer();

  bool HasSocket() const;
  // The descriptor number, -1 without a socket. For display only: calls on
  // the socket go through this handle.
  int SocketId() const;

  std::string IP;
  std::string RemoteIP;
  int Port = 0;
  int RemotePort = 0;
  int ClientPortMin = 0;
  int ClientPortMax = 0;

 private:
  struct OpenSocketSlot;
  using SocketRef = std::shared_ptr<const OpenSocketSlot>;

  SocketRef Current() const;
  void Adopt(int descriptor);
  // Runs call with the descriptor kept open; without a socket returns -1
  // with errno ENOTSOCK. errno survives a close made on the way out.
  template <class Call>
  int WithSocket(const Call& call) const;
  bool WaitOn(const TNetSocketHandle& target, int timeout) const;

  TNetStackUser StackUser;
  mutable base::Mutex Guard;
  SocketRef Socket GUARDED_BY(Guard);
};

}  // namespace net
