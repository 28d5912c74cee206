// Errors of the HTTP layer. Each derives from net::ENetException and names
// its own class for the start-up error box.
//
// Threading: error objects are plain values; any thread may create, copy and
// throw them.
#pragma once

#include <string>

#include "net/Exception.h"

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

}  // namespace http
