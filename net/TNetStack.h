// The process-wide socket stack: every socket call of the system goes through
// it. The concrete stack (TNetStackLinux) maps each operation onto the
// operating system's call and returns the raw result (-1 on failure, the
// error then being LastSocketError() on the same thread); CheckSocketResult
// turns failures into ENetSocketError with a numbered message.
//
// One stack exists while anything uses sockets: each TNetStackUser (held by
// every TNetComponent and every TNetSocketHandle) keeps SharedStack() alive;
// the first user creates it, the last one frees it. StackLock guards only that
// creation and destruction and the user count.
//
// Threading: every operation may be called from any thread at once. The
// stack keeps no per-call state except the local address cache (guarded by
// its own mutex) and LastErrorNumber, which is kept per thread.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Mutex.h"
#include "net/TNetSocketList.h"

namespace net {

inline constexpr int kAddressFamilyIPv4 = 2;
inline constexpr int kSocketTypeStream = 1;
// SockSelect / wait time-out meaning "no limit".
inline constexpr int kWaitForever = -2;

using TNetIPv4Bytes = std::array<std::uint8_t, 4>;

class TNetStack {
 public:
  TNetStack() = default;
  TNetStack(const TNetStack&) = delete;
  TNetStack& operator=(const TNetStack&) = delete;
  virtual ~TNetStack() = default;

  // Refills the local address cache with every IPv4 address of the local
  // host name; a failed look-up raises the socket error.
  virtual void FillLocalAddresses() = 0;
  std::string FirstLocalAddress();
  std::vector<std::string> LocalAddressList();

  // Raw operations: the result is the platform's (-1 on failure).
  virtual int SockAccept(int listening, std::string& peerIP, int& peerPort) = 0;
  virtual int SockBind(int socket, int family, int port, const std::string& ip) = 0;
  virtual int SockClose(int socket) = 0;
  virtual int SockConnect(int socket, int family, int port, const std::string& ip) = 0;
  virtual int SockListen(int socket, int backlog) = 0;
  virtual int SockRecv(int socket, void* buffer, int length, int flags) = 0;
  virtual int SockRecvFrom(int socket, void* buffer, int length, int flags, std::string& fromIP,
                           int& fromPort) = 0;
  // Waits until a socket of the lists is ready or timeout ms pass
  // (kWaitForever: no limit); each list keeps only its ready sockets. Returns
  // the number of ready sockets, 0 on time-out, -1 on failure.
  virtual int SockSelect(TNetSocketList* read, TNetSocketList* write, int timeout,
                         TNetSocketList* error) = 0;
  virtual int SockSend(int socket, const void* buffer, int length, int flags) = 0;
  virtual int SockSendTo(int socket, const void* buffer, int length, int flags,
                         const std::string& ip, int port) = 0;
  // Sends up to length bytes of an open file from fileOffset, which moves
  // on by what was sent, without copying them through the process. A stack
  // that cannot fails with kErrOperationNotSupported.
  virtual int SockSendFile(int socket, int file, std::int64_t& fileOffset, int length);
  virtual int SockSetOption(int socket, int level, int name, const void* value, int length) = 0;
  virtual int SockGetOption(int socket, int level, int name, void* value, int& length) = 0;
  virtual int SockSocket(int family, int type, int protocol) = 0;
  virtual int SockShutdown(int socket, int how) = 0;

  // Name look-ups; failures raise the socket error.
  virtual std::string HostByName(const std::string& name) = 0;
  virtual std::string HostByAddress(const std::string& address) = 0;
  virtual std::string LocalHostName() = 0;
  // The port of a service name or decimal text; neither raises
  // ENetInvalidServiceName.
  virtual int ServicePort(const std::string& service) = 0;
  // The service's name and aliases; empty when none is known.
  virtual std::vector<std::string> ServiceNames(int port) = 0;
  // Local and peer address of a socket; failures raise the socket error.
  virtual void SockLocalName(int socket, int& family, std::string& ip, int& port) = 0;
  virtual void SockPeerName(int socket, int& family, std::string& ip, int& port) = 0;

  // The calling thread's last socket error number.
  virtual int LastSocketError() = 0;
  // "Socket Error # n" CR LF and the number's text.
  virtual std::string ErrorText(int errorNumber);

  static std::uint16_t HostToNet16(std::uint16_t value);
  static std::uint16_t NetToHost16(std::uint16_t value);
  static std::uint32_t HostToNet32(std::uint32_t value);
  static std::uint32_t NetToHost32(std::uint32_t value);

  static std::string AddressToText(const TNetIPv4Bytes& address);
  // Four decimal parts split at "." (the last one is all after the third
  // dot); a part that is no integer raises EConvertError.
  static TNetIPv4Bytes TextToAddress(const std::string& text);
  static bool IsDottedQuad(const std::string& text);
  // The address as one 32-bit value, first part in the high byte.
  static std::uint32_t ParseAddress(const std::string& text);

  // False for a result other than -1. For -1: records LastErrorNumber; true
  // when that number is in ignore, else raises ENetSocketError.
  bool CheckSocketResult(int result, std::initializer_list<int> ignore = {});
  [[noreturn]] void RaiseForError(int errorNumber);
  // A new IPv4 socket; failure raises ENetInvalidSocket.
  int NewSocket(int type, int protocol);
  // "127.0.0.1" for localhost, a dotted quad as it is, else HostByName.
  std::string ResolveHostAddress(const std::string& host);
  // The number CheckSocketResult last recorded on the calling thread.
  static int LastErrorNumber();

 protected:
  base::Mutex CacheGuard;
  std::vector<std::string> LocalAddressCache GUARDED_BY(CacheGuard);
};

// Keeps the shared stack alive while it exists.
class TNetStackUser {
 public:
  TNetStackUser();
  ~TNetStackUser();
  TNetStackUser(const TNetStackUser&);
  TNetStackUser& operator=(const TNetStackUser&) { return *this; }
};

// The process's stack; only valid while a TNetStackUser exists.
TNetStack& SharedStack();

// The number of live stack users (for tests of the stack's lifetime).
int StackUsers();

}  // namespace net
