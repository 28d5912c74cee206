// The socket stack on Linux: POSIX sockets, poll() for the waits (so socket
// numbers of 1024 and above work), MSG_NOSIGNAL on every send and SIGPIPE
// held back around sendfile (a peer that has gone gives an error, never
// SIGPIPE), sockets created close-on-exec,
// thread-safe look-ups (getaddrinfo, getnameinfo, getserv*_r). errno values
// become socket error numbers in SocketErrors.
//
// Socket start-up: sockets need no library on Linux; the first stack of the
// process checks once that IPv4 stream sockets can be made and raises
// ENetStackInitializationFailed "Winsock Initialization Error." when they
// cannot. Nothing is left to clean up at process end.
//
// Threading: see TNetStack; every operation may run on any thread.
#pragma once

#include <memory>

#include "net/TNetStack.h"

namespace net {

class TNetStackLinux : public TNetStack {
 public:
  TNetStackLinux();

  void FillLocalAddresses() override;
  int SockAccept(int listening, std::string& peerIP, int& peerPort) override;
  int SockBind(int socket, int family, int port, const std::string& ip) override;
  int SockClose(int socket) override;
  int SockConnect(int socket, int family, int port, const std::string& ip) override;
  int SockListen(int socket, int backlog) override;
  int SockRecv(int socket, void* buffer, int length, int flags) override;
  int SockRecvFrom(int socket, void* buffer, int length, int flags, std::string& fromIP,
                   int& fromPort) override;
  int SockSelect(TNetSocketList* read, TNetSocketList* write, int timeout,
                 TNetSocketList* error) override;
  int SockSend(int socket, const void* buffer, int length, int flags) override;
  int SockSendTo(int socket, const void* buffer, int length, int flags, const std::string& ip,
                 int port) override;
  // sendfile(), with SIGPIPE held back from the process (sendfile has no
  // MSG_NOSIGNAL): blocked on the calling thread for the call, and one that
  // the call raised is taken before it is unblocked.
  int SockSendFile(int socket, int file, std::int64_t& fileOffset, int length) override;
  int SockSetOption(int socket, int level, int name, const void* value, int length) override;
  int SockGetOption(int socket, int level, int name, void* value, int& length) override;
  int SockSocket(int family, int type, int protocol) override;
  int SockShutdown(int socket, int how) override;
  std::string HostByName(const std::string& name) override;
  std::string HostByAddress(const std::string& address) override;
  std::string LocalHostName() override;
  int ServicePort(const std::string& service) override;
  std::vector<std::string> ServiceNames(int port) override;
  void SockLocalName(int socket, int& family, std::string& ip, int& port) override;
  void SockPeerName(int socket, int& family, std::string& ip, int& port) override;
  int LastSocketError() override;
};

// The stack class of this platform.
std::unique_ptr<TNetStack> MakePlatformStack();

}  // namespace net
