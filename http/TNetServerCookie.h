// A cookie the server sends in a "Set-Cookie" line. It writes its expiry as
// an "expires" attribute in UTC ("Sun, 6-Nov-1994 08:49:37 GMT"), computed
// from CookieMaxAge each time its text is built; with CookieMaxAge -1 it is
// a session cookie without expiry.
//
// Threading: a record belongs to the connection thread of its response; it
// has no locks.
#pragma once

#include <cstdint>
#include <string>

#include "http/TNetCookieRFC2109.h"

namespace http {

class TNetServerCookie : public TNetCookieRFC2109 {
 public:
  explicit TNetServerCookie(TNetCookies* collection = nullptr);

  // With CookieMaxAge 0 or more, first replaces CookieExpires by the UTC
  // time CookieMaxAge seconds from now. Raises net::ENetException when the
  // clock cannot be read as UTC.
  std::string CookieHeaderText() override;
};

// A Unix time as "Ddd, D-Mmm-YYYY hh:mm:ss GMT".
std::string FormatCookieExpiry(std::int64_t unixSeconds);

}  // namespace http
