// The networking errors: socket failures with their error number, failures of
// the socket layer (stack, socket sets, bindings, service names) and failures
// of a connection (closed, timed out, line too long, not enough data, ...).
// Every class has its fixed English message; the ones with placeholders take
// the values to fill in.
//
// Threading: error objects are plain values; any thread may create, copy and
// throw them.
#pragma once

#include <string>

#include "base/Exception.h"

namespace net {

// Root of the networking errors (sockets, connections, servers, HTTP).
class ENetException : public base::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "ENetException"; }
};

// Declares an error class with a constructor taking the message text.
#define NET_ERROR_CLASS(Name, Base)                                   \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// A failed socket call. ErrorNumber is the socket error number (10054 for a
// connection reset by the peer, ...); the message is "Socket Error # n" CR LF
// and the number's text.
class ENetSocketError : public ENetException {
 public:
  ENetSocketError(int errorNumber, std::string message)
      : ENetException(std::move(message)), ErrorNumber(errorNumber) {}
  const char* ClassName() const noexcept override { return "ENetSocketError"; }
  int ErrorNumber;
};

// Socket layer.
NET_ERROR_CLASS(ENetStackError, ENetException);
NET_ERROR_CLASS(ENetStackInitializationFailed, ENetStackError);
NET_ERROR_CLASS(ENetStackSetSizeExceeded, ENetStackError);
NET_ERROR_CLASS(ENetInvalidSocket, ENetException);
NET_ERROR_CLASS(ENetInvalidServiceName, ENetException);
NET_ERROR_CLASS(ENetSocketHandleError, ENetException);
NET_ERROR_CLASS(ENetCouldNotBindSocket, ENetSocketHandleError);
NET_ERROR_CLASS(ENetCanNotBindPortInRange, ENetSocketHandleError);
NET_ERROR_CLASS(ENetInvalidPortRange, ENetSocketHandleError);

// Connections.
NET_ERROR_CLASS(ENetSilentException, ENetException);
NET_ERROR_CLASS(ENetConnClosedGracefully, ENetSilentException);
NET_ERROR_CLASS(ENetClosedSocket, ENetException);
NET_ERROR_CLASS(ENetReadTimeout, ENetException);
NET_ERROR_CLASS(ENetWriteTimeout, ENetException);
NET_ERROR_CLASS(ENetReadLnMaxLineLengthExceeded, ENetException);
NET_ERROR_CLASS(ENetTCPConnectionError, ENetException);
NET_ERROR_CLASS(ENetObjectTypeNotSupported, ENetTCPConnectionError);
NET_ERROR_CLASS(ENetNotEnoughDataInBuffer, ENetTCPConnectionError);
NET_ERROR_CLASS(ENetNoDataToRead, ENetTCPConnectionError);
NET_ERROR_CLASS(ENetNotConnected, ENetTCPConnectionError);
NET_ERROR_CLASS(ENetFileNotFound, ENetTCPConnectionError);
NET_ERROR_CLASS(ENetProtocolReplyError, ENetException);

// Threads and the TCP server.
NET_ERROR_CLASS(ENetThreadError, ENetException);
NET_ERROR_CLASS(ENetThreadTerminateAndWaitFor, ENetThreadError);
NET_ERROR_CLASS(ENetThreadClassNotSpecified, ENetThreadError);
NET_ERROR_CLASS(ENetTCPServerError, ENetException);
NET_ERROR_CLASS(ENetNoExecuteSpecified, ENetTCPServerError);
NET_ERROR_CLASS(ENetTerminateThreadTimeout, ENetTCPServerError);

#undef NET_ERROR_CLASS

// The fixed messages.
inline constexpr const char* kStackInitializationFailed = "Winsock Initialization Error.";
inline constexpr const char* kSetSizeExceeded = "Set Size Exceeded.";
inline constexpr const char* kCannotAllocateSocket = "Cannot allocate socket.";
inline constexpr const char* kCouldNotBindSocket =
    "Could not bind socket. Address and port are already in use.";
inline constexpr const char* kConnectionClosedGracefully = "Connection Closed Gracefully.";
inline constexpr const char* kDisconnected = "Disconnected.";
inline constexpr const char* kNotConnected = "Not Connected";
inline constexpr const char* kReadTimeout = "Read Timeout";
inline constexpr const char* kWriteTimeout = "Write Timeout";
inline constexpr const char* kMaxLineLengthExceeded = "Max line length exceeded.";
inline constexpr const char* kObjectTypeNotSupported = "Object type not supported.";
inline constexpr const char* kNotEnoughDataInBuffer = "Not enough data in buffer.";
inline constexpr const char* kNoDataToRead = "No data to read.";
inline constexpr const char* kThreadClassNotSpecified = "Thread Class Not Specified.";
inline constexpr const char* kNoExecuteSpecified = "No execute handler found.";
inline constexpr const char* kNoCommandHandlerFound = "No command handler found.";
inline constexpr const char* kTerminateThreadTimeout = "Terminate Thread Timeout";
inline constexpr const char* kTerminateAndWaitForSelfFreeing =
    "Cannot call TerminateAndWaitFor on FreeAndTerminate threads";

// The messages with placeholders, filled in.
inline std::string InvalidPortRangeText(int min, int max) {
  return "Invalid Port Range (" + std::to_string(min) + " - " + std::to_string(max) + ")";
}
inline std::string CanNotBindInPortRangeText(int min, int max) {
  return "Can not bind in port range (" + std::to_string(min) + " - " + std::to_string(max) + ")";
}
inline std::string InvalidServiceText(const std::string& name) {
  return name + " is not a valid service.";
}
// The operating system refused to start a thread.
inline std::string ThreadCreationErrorText(const std::string& reason) {
  return "Thread creation error: " + reason;
}
inline std::string FileNotFoundText(const std::string& name) {
  return "File \"" + name + "\" not found";
}

}  // namespace net
