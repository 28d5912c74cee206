/*
 * Wraps the descriptor in a reference-counted slot, so calls running on it keep it open while
 * another thread releases the handle. Each operation copies the current slot through Current()
 * under Guard, runs one stack call on the descriptor, and drops the copy. The descriptor closes
 * when the last copy goes. CheckSocketResult turns failures into exceptions, except for the errors
 * a method expects, which become a false result.
 */
#include "net/TNetSocketHandle.h"

#include <sys/socket.h>

#include <cerrno>

#include "net/NetErrors.h"
#include "net/SocketErrors.h"

namespace net {

// An open descriptor, closed when the last reference to it goes away.
struct TNetSocketHandle::OpenSocketSlot {
  explicit OpenSocketSlot(int descriptor) : Descriptor(descriptor) {}
  // The close happens on whichever thread drops the last reference to the slot.
  ~OpenSocketSlot() { SharedStack().SockClose(Descriptor); }
  OpenSocketSlot(const OpenSocketSlot&) = delete;
  OpenSocketSlot& operator=(const OpenSocketSlot&) = delete;

  // Members are destroyed after the destructor body runs, so this user still counts while
  // SockClose is called.
  TNetStackUser StackUser;  // the stack outlives every descriptor it closes
  int Descriptor;
};

TNetSocketHandle::TNetSocketHandle(int defaultPort) : Port(defaultPort) {}

TNetSocketHandle::~TNetSocketHandle() {
  ReleaseSocket();
}

void TNetSocketHandle::Assign(const TNetSocketHandle& source) {
  IP = source.IP;
  Port = source.Port;
  RemoteIP = source.RemoteIP;
  RemotePort = source.RemotePort;
}

TNetSocketHandle::SocketRef TNetSocketHandle::Current() const {
  base::MutexLock lock(Guard);
  return Socket;
}

void TNetSocketHandle::Adopt(int descriptor) {
  // The slot is built before Guard is taken, so the lock covers only the assignment.
  auto slot = std::make_shared<const OpenSocketSlot>(descriptor);
  base::MutexLock lock(Guard);
  Socket = std::move(slot);
}

template <class Call>
int TNetSocketHandle::WithSocket(const Call& call) const {
  SocketRef socket = Current();
  if (!socket) {
    errno = ENOTSOCK;
    return -1;
  }
  int result = call(socket->Descriptor);
  // A close on the way out can overwrite errno, but callers need the error of call itself.
  int savedErrno = errno;
  socket.reset();  // may close a descriptor released meanwhile
  errno = savedErrno;
  return result;
}

bool TNetSocketHandle::HasSocket() const {
  return Current() != nullptr;
}

int TNetSocketHandle::SocketId() const {
  SocketRef socket = Current();
  return socket ? socket->Descriptor : -1;
}

void TNetSocketHandle::OpenSocket(int type, int protocol) {
  ReleaseSocket();
  Adopt(SharedStack().NewSocket(type, protocol));
}

void TNetSocketHandle::ReleaseSocket() {
  SocketRef socket;
  {
    base::MutexLock lock(Guard);
    // After the swap under Guard, later Current() calls see no socket. Shutdown runs outside the
    // lock, so the system call never holds up other threads.
    socket.swap(Socket);
  }
  if (socket) {
    // Both directions, so that a thread blocked on the socket wakes now.
    SharedStack().SockShutdown(socket->Descriptor, SHUT_RDWR);
  }
}

void TNetSocketHandle::ClearState() {
  ReleaseSocket();
  IP.clear();
  RemoteIP.clear();
  Port = 0;
  RemotePort = 0;
}

void TNetSocketHandle::BindLocal() {
  // A fixed Port, or a range with either end 0, gets exactly one bind attempt.
  if (Port != 0 || ClientPortMin == 0 || ClientPortMax == 0) {
    if (!TryBindOnce()) {
      throw ENetCouldNotBindSocket(kCouldNotBindSocket);
    }
    return;
  }
  if (ClientPortMax < ClientPortMin) {
    throw ENetInvalidPortRange(InvalidPortRangeText(ClientPortMin, ClientPortMax));
  }
  // Ports are tried from the highest down. With range 5000..5002 all in use, 5002, 5001 and 5000
  // are tried, then Port is reset to 0 and the range error is raised.
  for (int port = ClientPortMax; port >= ClientPortMin; --port) {
    Port = port;
    if (TryBindOnce()) {
      return;
    }
  }
  Port = 0;
  throw ENetCanNotBindPortInRange(CanNotBindInPortRangeText(ClientPortMin, ClientPortMax));
}

bool TNetSocketHandle::TryBindOnce() {
  TNetStack& stack = SharedStack();
  int result = WithSocket([&](int fd) { return stack.SockBind(fd, kAddressFamilyIPv4, Port, IP); });
  // Only address-in-use yields false; any other bind failure raises.
  if (stack.CheckSocketResult(result, {kErrAddressInUse})) {
    return false;
  }
  // Reads back the bound address, so a Port of 0 becomes the port the system chose.
  RefreshLocal();
  return true;
}

void TNetSocketHandle::StartListening(int backlog) {
  TNetStack& stack = SharedStack();
  stack.CheckSocketResult(WithSocket([&](int fd) { return stack.SockListen(fd, backlog); }));
}

bool TNetSocketHandle::AcceptFrom(TNetSocketHandle& listening) {
  // Drops any socket this handle held, and its old addresses, before taking the new connection.
  ClearState();
  TNetStack& stack = SharedStack();
  std::string peerIP;
  int peerPort = 0;
  int accepted =
      listening.WithSocket([&](int fd) { return stack.SockAccept(fd, peerIP, peerPort); });
  // A release by another thread during the accept then reads as a missing socket, one of the
  // failures ignored below.
  if (accepted == -1 && !listening.HasSocket()) {
    errno = ENOTSOCK;  // closed by another thread while accepting
  }
  if (stack.CheckSocketResult(accepted, {kErrInterrupted, kErrNotSocket})) {
    return false;
  }
  Adopt(accepted);
  RefreshLocal();
  RemoteIP = peerIP;
  RemotePort = peerPort;
  return true;
}

bool TNetSocketHandle::WaitOn(const TNetSocketHandle& target, int timeout) const {
  int result = target.WithSocket([&](int fd) {
    TNetSocketList read;
    read.Add(fd);
    return SharedStack().SockSelect(&read, nullptr, timeout, nullptr);
  });
  // A time-out (0) and a failure (-1) both give false.
  return result == 1;
}

bool TNetSocketHandle::WaitReadable(int timeout) {
  if (!HasSocket()) {
    // Only WaitReadable raises here; WaitOtherReadable on a target without a socket just returns
    // false.
    throw ENetConnClosedGracefully(kConnectionClosedGracefully);
  }
  return WaitOn(*this, timeout);
}

bool TNetSocketHandle::WaitOtherReadable(TNetSocketHandle& other, int timeout) {
  return WaitOn(other, timeout);
}

int TNetSocketHandle::ReceiveBytes(void* buffer, int length, int flags) {
  return WithSocket([&](int fd) { return SharedStack().SockRecv(fd, buffer, length, flags); });
}

int TNetSocketHandle::SendBytes(const void* buffer, int length, int flags) {
  return WithSocket([&](int fd) { return SharedStack().SockSend(fd, buffer, length, flags); });
}

int TNetSocketHandle::SendFileBytes(int file, std::int64_t& fileOffset, int length) {
  return WithSocket(
      [&](int fd) { return SharedStack().SockSendFile(fd, file, fileOffset, length); });
}

void TNetSocketHandle::ConnectRemote(int family) {
  TNetStack& stack = SharedStack();
  // The name is resolved first, so a failed look-up raises before any connect attempt.
  std::string address = stack.ResolveHostAddress(RemoteIP);
  stack.CheckSocketResult(
      WithSocket([&](int fd) { return stack.SockConnect(fd, family, RemotePort, address); }));
  // Learns the local address and port the connect picked.
  RefreshLocal();
}

void TNetSocketHandle::SetOption(int level, int name, const void* value, int length) {
  TNetStack& stack = SharedStack();
  stack.CheckSocketResult(
      WithSocket([&](int fd) { return stack.SockSetOption(fd, level, name, value, length); }));
}

void TNetSocketHandle::RefreshLocal() {
  int family = 0;
  SocketRef socket = Current();
  if (!socket) {
    // RaiseForError never returns, so the empty reference below is never dereferenced.
    SharedStack().RaiseForError(kErrNotSocket);
  }
  SharedStack().SockLocalName(socket->Descriptor, family, IP, Port);
}

void TNetSocketHandle::RefreshPeer() {
  int family = 0;
  SocketRef socket = Current();
  if (!socket) {
    SharedStack().RaiseForError(kErrNotSocket);
  }
  SharedStack().SockPeerName(socket->Descriptor, family, RemoteIP, RemotePort);
}

}  // namespace net
