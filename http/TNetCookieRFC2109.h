// A cookie with the RFC 2109 attributes on top of the Netscape ones: max-age
// (seconds, -1 meaning not set), version and comment. An expiry text sets
// max-age to the seconds left until it; a max-age without an expiry text
// makes the cookie write an "expires" attribute computed from it.
//
// Threading: a record belongs to the connection thread of its request or
// response; it has no locks.
#pragma once

#include <cstdint>
#include <string>

#include "http/TNetNetscapeCookie.h"

namespace http {

class TNetCookieRFC2109 : public TNetNetscapeCookie {
 public:
  explicit TNetCookieRFC2109(TNetCookies* collection = nullptr);

  // The Netscape attributes, then max-age (only when set and no expiry text
  // is held), comment and version.
  std::string CookieHeaderText() override;
  // Derives CookieMaxAge from a non-empty date text (left as it was when the
  // date conversion fails), then stores the text.
  void SetCookieExpires(const std::string& text) override;
  void LoadCookieAttributes(const base::TStringList& attributes) override;

  std::int64_t CookieMaxAge = -1;
  std::string CookieVersion;
  std::string CookieComment;

 protected:
  std::string AppendRFC2109Attributes(std::string text) const;
};

}  // namespace http
