/*
 * Implements the platform socket stack on POSIX sockets. Most Sock methods wrap one system call,
 * convert between text IPv4 addresses and sockaddr_in through MakeAddress and ReadAddress, and
 * return the call's result with errno left for LastSocketError to translate. Calls that accept or
 * move data run through Restarting, so a signal interruption retries instead of failing.
 * SockSelect builds one pollfd vector from its three lists, waits with PollRestarting and narrows
 * each list to its ready sockets. Look-ups report failures through RaiseForError rather than
 * return codes, and the first stack constructed probes once that sockets can be made.
 */
#include "net/TNetStackLinux.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "net/NetErrors.h"
#include "net/SocketErrors.h"

namespace net {

namespace {

// Set once the process has checked that it can make sockets; guarded by the
// stack lock, under which every stack is constructed.
bool SocketLibraryStarted = false;

// Probes by opening and at once closing a close-on-exec IPv4 stream socket: -1 with errno from
// socket() when that fails, else 0.
int StartSocketLibrary() {
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe == -1) {
    return -1;
  }
  ::close(probe);
  return 0;
}

// Fills an IPv4 address; an empty text is "any address". False (errno set)
// for a text that is no IPv4 address.
bool MakeAddress(int family, int port, const std::string& ip, sockaddr_in& address) {
  // Zeroing first clears sin_zero and any padding, so bind and connect never see leftover bytes.
  std::memset(&address, 0, sizeof address);
  address.sin_family = static_cast<sa_family_t>(family);
  // The port is cut to 16 bits before the byte-order conversion, so 65536 becomes port 0 and 70000
  // becomes 4464.
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (ip.empty()) {
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    return true;
  }
  // inet_pton returns 1 only for an IPv4 dotted-quad text; errno is forced to EINVAL so
  // LastSocketError reports a bad argument, not whatever errno held before.
  if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
    errno = EINVAL;
    return false;
  }
  return true;
}

void ReadAddress(const sockaddr_in& address, std::string& ip, int& port) {
  char text[INET_ADDRSTRLEN] = {};
  // The zero-filled buffer leaves ip empty if inet_ntop writes nothing.
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(address.sin_port);
}

// Callers may name socket-level options by the classic numbers of the
// Windows socket interface (level 65535, 4 = address reuse, ...); they are
// translated to this platform's values. Other levels pass unchanged.
void TranslateOption(int& level, int& name) {
  // Only this level is remapped; IPPROTO_TCP and every other level reach setsockopt and getsockopt
  // as given.
  constexpr int kWindowsSocketLevel = 0xFFFF;
  if (level != kWindowsSocketLevel) {
    return;
  }
  level = SOL_SOCKET;
  switch (name) {
    case 0x0004:
      name = SO_REUSEADDR;
      break;
    case 0x0008:
      name = SO_KEEPALIVE;
      break;
    case 0x0020:
      name = SO_BROADCAST;
      break;
    case 0x0080:
      name = SO_LINGER;
      break;
    case 0x1001:
      name = SO_SNDBUF;
      break;
    case 0x1002:
      name = SO_RCVBUF;
      break;
    case 0x1005:
      name = SO_SNDTIMEO;
      break;
    case 0x1006:
      name = SO_RCVTIMEO;
      break;
    // A name outside the table becomes -1 rather than passing on a number that may name a
    // different option here.
    default:
      name = -1;
      break;  // unknown: the call fails with ENOPROTOOPT
  }
}

// Appends one pollfd per socket in list order; a null list adds nothing. KeepReady finds each
// socket's entry by this position.
void AddToPollSet(const TNetSocketList* list, short events, std::vector<pollfd>& set) {
  for (int i = 0; list != nullptr && i < list->Count(); ++i) {
    set.push_back(pollfd{list->Items(i), events, 0});
  }
}

// poll() that resumes after a signal with the time that is left.
int PollRestarting(std::vector<pollfd>& set, int timeout) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed before the first poll, so a retry after EINTR waits only for the rest:
  // with 500 ms and a signal after 200 ms, the second poll waits about 300 ms.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    int wait = -1;
    if (timeout != kWaitForever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // Clamped at 0 so a passed deadline makes a poll that does not wait, never a negative wait,
      // which poll treats as infinite.
      wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    int result = ::poll(set.data(), set.size(), wait);
    // Every other outcome, including 0 on timeout, goes back to the caller.
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

// Runs a socket call again while a signal interrupts it before it moved any
// data, so a signal handler elsewhere in the process never looks like a
// failed connection.
template <typename Call>
auto Restarting(Call call) {
  for (;;) {
    auto result = call();
    // Comparing with -1 works for both int and ssize_t results; only EINTR retries, so EAGAIN and
    // other errors return -1 with errno intact.
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

// Keeps in list the sockets whose entries (starting at offset) show one of
// the ready events; returns how many stayed.
int KeepReady(TNetSocketList* list, const std::vector<pollfd>& set, std::size_t& offset,
              short ready) {
  if (list == nullptr) {
    return 0;
  }
  // Filtered into a fresh list and assigned back, so the caller's list ends holding only its ready
  // sockets, in their original order.
  TNetSocketList kept;
  // offset moves over every entry of this list, ready or not, so the next call starts at the next
  // list's entries.
  for (int i = 0; i < list->Count(); ++i, ++offset) {
    if ((set[offset].revents & ready) != 0) {
      kept.Add(set[offset].fd);
    }
  }
  *list = kept;
  return kept.Count();
}

}  // namespace

TNetStackLinux::TNetStackLinux() {
  // Only the first stack probes; a failed probe leaves the flag false, so the next construction
  // probes again.
  if (!SocketLibraryStarted) {
    if (StartSocketLibrary() == -1) {
      throw ENetStackInitializationFailed(kStackInitializationFailed);
    }
    SocketLibraryStarted = true;
  }
}

// Returns a new Linux stack owned by the caller.
std::unique_ptr<TNetStack> MakePlatformStack() {
  return std::make_unique<TNetStackLinux>();
}

void TNetStackLinux::FillLocalAddresses() {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A lookup failure goes to RaiseForError before the cache is touched.
  int result = ::getaddrinfo(LocalHostName().c_str(), nullptr, &hints, &found);
  if (result != 0) {
    RaiseForError(SocketErrorOfLookup(result));
  }
  std::vector<std::string> addresses;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    std::string ip;
    int port = 0;
    // With ai_family AF_INET each entry holds a sockaddr_in, which makes this cast valid; the port
    // is not used.
    ReadAddress(*reinterpret_cast<const sockaddr_in*>(entry->ai_addr), ip, port);
    addresses.push_back(ip);
  }
  ::freeaddrinfo(found);
  // The list is built outside the lock; only the move happens under CacheGuard.
  base::MutexLock lock(CacheGuard);
  LocalAddressCache = std::move(addresses);
}

int TNetStackLinux::SockAccept(int listening, std::string& peerIP, int& peerPort) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // accept4 sets close-on-exec together with the accept, so an exec on another thread in between
  // cannot inherit the new socket.
  int socket = Restarting([&] {
    return ::accept4(listening, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  });
  // The peer address is written only on success; on failure peerIP and peerPort keep what the
  // caller passed.
  if (socket != -1) {
    ReadAddress(address, peerIP, peerPort);
  }
  return socket;
}

int TNetStackLinux::SockBind(int socket, int family, int port, const std::string& ip) {
  sockaddr_in address{};
  // A bad address text returns -1 with errno EINVAL from MakeAddress, the same shape as a failed
  // bind.
  if (!MakeAddress(family, port, ip, address)) {
    return -1;
  }
  return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int TNetStackLinux::SockClose(int socket) {
  return ::close(socket);
}

int TNetStackLinux::SockConnect(int socket, int family, int port, const std::string& ip) {
  sockaddr_in address{};
  if (!MakeAddress(family, port, ip, address)) {
    return -1;
  }
  return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int TNetStackLinux::SockListen(int socket, int backlog) {
  return ::listen(socket, backlog);
}

int TNetStackLinux::SockRecv(int socket, void* buffer, int length, int flags) {
  return static_cast<int>(
      Restarting([&] { return ::recv(socket, buffer, static_cast<std::size_t>(length), flags); }));
}

int TNetStackLinux::SockRecvFrom(int socket, void* buffer, int length, int flags,
                                 std::string& fromIP, int& fromPort) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  auto result = Restarting([&] {
    return ::recvfrom(socket, buffer, static_cast<std::size_t>(length), flags,
                      reinterpret_cast<sockaddr*>(&address), &size);
  });
  // The sender's address is copied out only when the receive succeeded.
  if (result != -1) {
    ReadAddress(address, fromIP, fromPort);
  }
  return static_cast<int>(result);
}

int TNetStackLinux::SockSelect(TNetSocketList* read, TNetSocketList* write, int timeout,
                               TNetSocketList* error) {
  // Negative timeouts other than kWaitForever fail with EINVAL like a failed system call; 0 polls
  // without waiting.
  if (timeout < 0 && timeout != kWaitForever) {
    errno = EINVAL;
    return -1;
  }
  std::vector<pollfd> set;
  // The order read, write, error must match the KeepReady calls below, which walk the results with
  // one shared offset; a socket in two lists gets two entries.
  AddToPollSet(read, POLLIN, set);
  AddToPollSet(write, POLLOUT, set);
  AddToPollSet(error, POLLPRI, set);
  int result = PollRestarting(set, timeout);
  if (result == -1) {
    return -1;
  }
  // POLLNVAL marks an entry whose descriptor is not open; the whole call fails and no list is
  // narrowed.
  if (std::any_of(set.begin(), set.end(), [](const pollfd& p) { return p.revents & POLLNVAL; })) {
    errno = EBADF;  // a closed descriptor, as select() would report it
    return -1;
  }
  // A socket at its end or in error counts as readable and writable, as with
  // select(): the next receive or send reports what happened.
  std::size_t offset = 0;
  // A socket counts once per list it is ready in, so one both readable and writable adds 2, as
  // select() counts it.
  int ready = KeepReady(read, set, offset, POLLIN | POLLHUP | POLLERR);
  ready += KeepReady(write, set, offset, POLLOUT | POLLHUP | POLLERR);
  ready += KeepReady(error, set, offset, POLLPRI);
  return ready;
}

int TNetStackLinux::SockSend(int socket, const void* buffer, int length, int flags) {
  return static_cast<int>(Restarting([&] {
    // MSG_NOSIGNAL makes a send to a peer that has gone fail with EPIPE instead of raising
    // SIGPIPE.
    return ::send(socket, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
  }));
}

namespace {

// Keeps SIGPIPE from the process while it lives: blocked on this thread
// (unless it was already), and one raised meanwhile is taken off the
// thread's pending signals before it is unblocked (unless one was pending
// before). A call may raise it and still report bytes sent, so the pending
// signals are what tells. errno survives.
class SigPipeHeldBack {
 public:
  // Records whether SIGPIPE was already blocked and pending, so the destructor undoes only what
  // this object changed.
  SigPipeHeldBack() {
    sigemptyset(&Pipe);
    sigaddset(&Pipe, SIGPIPE);
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &Pipe, &old);
    WasBlocked = sigismember(&old, SIGPIPE) == 1;
    sigset_t pending;
    // Checked only when it was blocked: a SIGPIPE that was not blocked would have been delivered,
    // not left pending.
    WasPending = WasBlocked && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigPipeHeldBack() {
    // Saved because sigpending, sigtimedwait and pthread_sigmask may change errno, and
    // SockSendFile's caller reads errno after this object is gone.
    const int saved = errno;
    sigset_t pending;
    // A SIGPIPE pending now but not before came while it was held; sigtimedwait with a zero
    // timeout takes it without waiting, and the loop ends once none is left.
    if (!WasPending && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      while (::sigtimedwait(&Pipe, nullptr, &now) == SIGPIPE) {
      }
    }
    // Unblocking comes after the drain, so a taken signal is never delivered; a mask that already
    // blocked SIGPIPE is left so.
    if (!WasBlocked) {
      ::pthread_sigmask(SIG_UNBLOCK, &Pipe, nullptr);
    }
    errno = saved;
  }
  SigPipeHeldBack(const SigPipeHeldBack&) = delete;
  SigPipeHeldBack& operator=(const SigPipeHeldBack&) = delete;

 private:
  // The one-signal set used to block, take and unblock SIGPIPE.
  sigset_t Pipe;
  bool WasBlocked = false;
  bool WasPending = false;
};

}  // namespace

int TNetStackLinux::SockSendFile(int socket, int file, std::int64_t& fileOffset, int length) {
  // Lives for the whole call and is destroyed after the return value is formed, so sendfile's
  // errno reaches the caller.
  SigPipeHeldBack held;
  // sendfile advances its own off_t copy by the bytes sent; writing it back lets the caller
  // continue: offset 1000 with 4096 sent gives 5096.
  off_t at = fileOffset;
  const ssize_t sent =
      Restarting([&] { return ::sendfile(socket, file, &at, static_cast<std::size_t>(length)); });
  fileOffset = at;
  return static_cast<int>(sent);
}

int TNetStackLinux::SockSendTo(int socket, const void* buffer, int length, int flags,
                               const std::string& ip, int port) {
  sockaddr_in address{};
  // Always builds an AF_INET address, whatever family the socket was made with.
  if (!MakeAddress(AF_INET, port, ip, address)) {
    return -1;
  }
  return static_cast<int>(Restarting([&] {
    return ::sendto(socket, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }));
}

int TNetStackLinux::SockSetOption(int socket, int level, int name, const void* value, int length) {
  // Set and get translate alike, so a caller may use one numbering for both.
  TranslateOption(level, name);
  return ::setsockopt(socket, level, name, value, static_cast<socklen_t>(length));
}

int TNetStackLinux::SockGetOption(int socket, int level, int name, void* value, int& length) {
  TranslateOption(level, name);
  // length is in and out: the buffer size going in, the size getsockopt wrote coming back.
  auto size = static_cast<socklen_t>(length);
  int result = ::getsockopt(socket, level, name, value, &size);
  length = static_cast<int>(size);
  return result;
}

int TNetStackLinux::SockSocket(int family, int type, int protocol) {
  // Close-on-exec is added to whatever type flags the caller passes.
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

int TNetStackLinux::SockShutdown(int socket, int how) {
  return ::shutdown(socket, how);
}

std::string TNetStackLinux::HostByName(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only the first IPv4 address returned is used.
  int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
  if (result != 0) {
    RaiseForError(SocketErrorOfLookup(result));
  }
  std::string ip;
  int port = 0;
  ReadAddress(*reinterpret_cast<const sockaddr_in*>(found->ai_addr), ip, port);
  ::freeaddrinfo(found);
  return ip;
}

std::string TNetStackLinux::HostByAddress(const std::string& address) {
  sockaddr_in socketAddress{};
  // An empty text is refused too, since MakeAddress would turn it into the any-address and look
  // that up.
  if (!MakeAddress(AF_INET, 0, address, socketAddress) || address.empty()) {
    RaiseForError(kErrHostNotFound);
  }
  char host[NI_MAXHOST] = {};
  int result = ::getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress),
                             sizeof socketAddress, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (result != 0) {
    RaiseForError(SocketErrorOfLookup(result));
  }
  return host;
}

std::string TNetStackLinux::LocalHostName() {
  char name[251] = {};
  // Passing one less than the buffer keeps the last byte zero, so the name stays terminated even
  // if gethostname truncates it.
  if (::gethostname(name, sizeof name - 1) == -1) {
    RaiseForError(LastSocketError());
  }
  return name;
}

int TNetStackLinux::ServicePort(const std::string& service) {
  servent entry{};
  servent* found = nullptr;
  char buffer[4096];
  // The services database comes first: "http" gives 80 when listed. The reentrant call with a
  // local buffer keeps the lookup thread-safe.
  if (::getservbyname_r(service.c_str(), "tcp", &entry, buffer, sizeof buffer, &found) == 0 &&
      found != nullptr) {
    return ntohs(static_cast<std::uint16_t>(found->s_port));
  }
  int port = 0;
  // Otherwise the whole text must parse as an int: "8080" gives 8080, while "80x" (parse stops
  // short), "" and "99999999999" (out of range) raise ENetInvalidServiceName.
  auto [end, error] = std::from_chars(service.data(), service.data() + service.size(), port);
  if (service.empty() || error != std::errc() || end != service.data() + service.size()) {
    throw ENetInvalidServiceName(InvalidServiceText(service));
  }
  return port;
}

std::vector<std::string> TNetStackLinux::ServiceNames(int port) {
  servent entry{};
  servent* found = nullptr;
  char buffer[4096];
  std::vector<std::string> names;
  // getservbyport_r takes the port in network order inside an int.
  int portInNetOrder = htons(static_cast<std::uint16_t>(port));
  if (::getservbyport_r(portInNetOrder, "tcp", &entry, buffer, sizeof buffer, &found) == 0 &&
      found != nullptr) {
    names.emplace_back(found->s_name);
    // The official name comes first, then each alias; no match gives an empty list.
    for (char** alias = found->s_aliases; alias != nullptr && *alias != nullptr; ++alias) {
      names.emplace_back(*alias);
    }
  }
  return names;
}

void TNetStackLinux::SockLocalName(int socket, int& family, std::string& ip, int& port) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // A failing getsockname goes to CheckSocketResult before the address is read.
  CheckSocketResult(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length));
  family = address.sin_family;
  ReadAddress(address, ip, port);
}

void TNetStackLinux::SockPeerName(int socket, int& family, std::string& ip, int& port) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  CheckSocketResult(::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length));
  family = address.sin_family;
  ReadAddress(address, ip, port);
}

int TNetStackLinux::LastSocketError() {
  // Translates the thread's current errno, so it must run straight after the failing call, before
  // anything else can change errno.
  return SocketErrorOfErrno(errno);
}

}  // namespace net
