// The one place where the operating system's socket failures become the
// system's socket error numbers, and the texts of those numbers.
//
// The numbers are the classic ones the upper layers test (10054 connection
// reset, 10048 address in use, ...). An errno value maps to its number by its
// POSIX name, never by arithmetic, because the errno values differ between
// Unix systems. An errno without a socket meaning keeps its own value, so it
// stays recognisable in a message.
//
// Threading: pure functions, callable from any thread.
#pragma once

#include <string>

namespace net {

// Socket error numbers the connection and server layers test.
inline constexpr int kErrInterrupted = 10004;
inline constexpr int kErrInvalidArgument = 10022;
inline constexpr int kErrTooManyFiles = 10024;  // the process's or the system's descriptors
inline constexpr int kErrWouldBlock = 10035;    // also a send that waited out its time limit
inline constexpr int kErrNotSocket = 10038;
inline constexpr int kErrOperationNotSupported = 10045;
inline constexpr int kErrAddressInUse = 10048;
inline constexpr int kErrConnectionAborted = 10053;
inline constexpr int kErrConnectionReset = 10054;
inline constexpr int kErrNoBufferSpace = 10055;  // also memory the kernel lacks
inline constexpr int kErrShutdown = 10058;
inline constexpr int kErrHostNotFound = 11001;

// The socket error number of an errno value.
int SocketErrorOfErrno(int errnoValue);

// The socket error number of a failed host or service look-up (a getaddrinfo
// or getnameinfo result code).
int SocketErrorOfLookup(int lookupResult);

// The text of a socket error number ("Connection reset by peer."); empty for a
// number that has none.
std::string SocketErrorDescription(int errorNumber);

}  // namespace net
