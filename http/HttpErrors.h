// Errors of the HTTP layer. Each derives from net::ENetException and names
// its own class for the start-up error box.
//
// Threading: error objects are plain values; any thread may create, copy and
// throw them.
#pragma once

#include <string>

#include "net/NetErrors.h"

namespace http {

// The operating system could not tell the local time zone.
class ENetFailedToRetreiveTimeZoneInfo : public net::ENetException {
 public:
  ENetFailedToRetreiveTimeZoneInfo()
      : ENetException("Failed attempting to retrieve time zone information.") {}
  const char* ClassName() const noexcept override { return "ENetFailedToRetreiveTimeZoneInfo"; }
};

// A second registration of an authentication scheme name.
class ENetAlreadyRegisteredAuthenticationMethod : public net::ENetException {
 public:
  explicit ENetAlreadyRegisteredAuthenticationMethod(const std::string& className)
      : ENetException("This authentication method is already registered with class name " +
                      className + ".") {}
  const char* ClassName() const noexcept override {
    return "ENetAlreadyRegisteredAuthenticationMethod";
  }
};

// Root of the HTTP server's own errors.
class ENetHTTPServerError : public net::ENetException {
 public:
  using ENetException::ENetException;
  const char* ClassName() const noexcept override { return "ENetHTTPServerError"; }
};

// A request line without a blank.
class ENetHTTPErrorParsingCommand : public ENetHTTPServerError {
 public:
  ENetHTTPErrorParsingCommand() : ENetHTTPServerError("Error in parsing command.") {}
  const char* ClassName() const noexcept override { return "ENetHTTPErrorParsingCommand"; }
};

// An "Authorization" header whose scheme is not Basic.
class ENetHTTPUnsupportedAuthorisationScheme : public ENetHTTPServerError {
 public:
  ENetHTTPUnsupportedAuthorisationScheme()
      : ENetHTTPServerError("Unsupported authorization scheme.") {}
  const char* ClassName() const noexcept override {
    return "ENetHTTPUnsupportedAuthorisationScheme";
  }
};

// Switching sessions on or off while the server is listening.
class ENetHTTPCannotSwitchSessionStateWhenActive : public ENetHTTPServerError {
 public:
  ENetHTTPCannotSwitchSessionStateWhenActive()
      : ENetHTTPServerError("Cannot change session state when the server is active.") {}
  const char* ClassName() const noexcept override {
    return "ENetHTTPCannotSwitchSessionStateWhenActive";
  }
};

// A request beyond the server's limits (too many or too long header lines,
// too large a body): the connection is closed without an answer.
class ENetHTTPRequestTooLarge : public ENetHTTPServerError {
 public:
  using ENetHTTPServerError::ENetHTTPServerError;
  const char* ClassName() const noexcept override { return "ENetHTTPRequestTooLarge"; }
};

inline constexpr const char* kRequestHeaderTooLarge = "Request header too large.";
inline constexpr const char* kRequestBodyTooLarge = "Request body too large.";

// A response's status line and headers written a second time.
class ENetHTTPHeaderAlreadyWritten : public ENetHTTPServerError {
 public:
  ENetHTTPHeaderAlreadyWritten() : ENetHTTPServerError("Header has already been written.") {}
  const char* ClassName() const noexcept override { return "ENetHTTPHeaderAlreadyWritten"; }
};

}  // namespace http
