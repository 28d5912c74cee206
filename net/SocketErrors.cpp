#include "net/SocketErrors.h"

#include <netdb.h>

#include <cerrno>

namespace net {

namespace {

struct ErrorEntry {
  int Errno;
  int Number;
  const char* Text;
};

// errno name, socket error number, text.
constexpr ErrorEntry kErrors[] = {
    {EINTR, 10004, "Interrupted system call."},
    {EBADF, 10009, "Bad file number."},
    {EACCES, 10013, "Access denied."},
    {EFAULT, 10014, "Bad address."},
    {EINVAL, 10022, "Invalid argument."},
    {EMFILE, 10024, "Too many open files."},
    {EWOULDBLOCK, 10035, "Operation would block. "},
    {EINPROGRESS, 10036, "Operation now in progress."},
    {EALREADY, 10037, "Operation already in progress."},
    {ENOTSOCK, 10038, "Socket operation on non-socket."},
    {EDESTADDRREQ, 10039, "Destination address required."},
    {EMSGSIZE, 10040, "Message too long."},
    {EPROTOTYPE, 10041, "Protocol wrong type for socket."},
    {ENOPROTOOPT, 10042, "Bad protocol option."},
    {EPROTONOSUPPORT, 10043, "Protocol not supported."},
    {ESOCKTNOSUPPORT, 10044, "Socket type not supported."},
    {EOPNOTSUPP, 10045, "Operation not supported on socket."},
    {EPFNOSUPPORT, 10046, "Protocol family not supported."},
    {EAFNOSUPPORT, 10047, "Address family not supported by protocol family."},
    {EADDRINUSE, 10048, "Address already in use."},
    {EADDRNOTAVAIL, 10049, "Cannot assign requested address."},
    {ENETDOWN, 10050, "Network is down."},
    {ENETUNREACH, 10051, "Network is unreachable."},
    {ENETRESET, 10052, "Net dropped connection or reset."},
    {ECONNABORTED, 10053, "Software caused connection abort."},
    {ECONNRESET, 10054, "Connection reset by peer."},
    {ENOBUFS, 10055, "No buffer space available."},
    {EISCONN, 10056, "Socket is already connected."},
    {ENOTCONN, 10057, "Socket is not connected."},
    {ESHUTDOWN, 10058, "Cannot send or receive after socket is closed."},
    {ETOOMANYREFS, 10059, "Too many references, cannot splice."},
    {ETIMEDOUT, 10060, "Connection timed out."},
    {ECONNREFUSED, 10061, "Connection refused."},
    {ELOOP, 10062, "Too many levels of symbolic links."},
    {ENAMETOOLONG, 10063, "File name too long."},
    {EHOSTDOWN, 10064, "Host is down."},
    {EHOSTUNREACH, 10065, "No route to host."},
    {ENOTEMPTY, 10066, "Directory not empty"},
};

// errno values that have no entry of their own but the same meaning as one.
struct Synonym {
  int Errno;
  int Number;
};

constexpr Synonym kSynonyms[] = {
    // Linux reports a send on a connection that is shut down (locally, or
    // after the peer reset it) as EPIPE.
    {EPIPE, 10058},  {EPERM, 10013},  {ENFILE, 10024},
    {ENOMEM, 10055}, {EAGAIN, 10035},  // the same value as EWOULDBLOCK on Linux
};

}  // namespace

int SocketErrorOfErrno(int errnoValue) {
  for (const ErrorEntry& entry : kErrors) {
    if (entry.Errno == errnoValue) {
      return entry.Number;
    }
  }
  for (const Synonym& synonym : kSynonyms) {
    if (synonym.Errno == errnoValue) {
      return synonym.Number;
    }
  }
  return errnoValue;
}

int SocketErrorOfLookup(int lookupResult) {
  switch (lookupResult) {
    case EAI_AGAIN:
      return 11002;  // temporary failure, try again
    case EAI_FAIL:
      return 11003;  // unrecoverable failure
    case EAI_SYSTEM:
      return SocketErrorOfErrno(errno);
    case EAI_MEMORY:
      return 10055;
    default:
      return kErrHostNotFound;
  }
}

std::string SocketErrorDescription(int errorNumber) {
  if (errorNumber == kErrHostNotFound) {
    return "Host not found.";
  }
  for (const ErrorEntry& entry : kErrors) {
    if (entry.Number == errorNumber) {
      return entry.Text;
    }
  }
  return {};
}

}  // namespace net
