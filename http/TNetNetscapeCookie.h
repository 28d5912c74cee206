// A cookie as the original Netscape rules know it: name, value, path,
// domain, expiry text and the secure flag. ParseCookieText reads a cookie
// text ("name=value; path=/; secure"), CookieHeaderText writes one back.
//
// The record is the base of TNetCookieRFC2109 (max-age, version, comment)
// and TNetServerCookie (a response cookie with a UTC expiry); the virtual
// operations are their hooks. Records normally live in a TNetCookies
// collection, which owns them.
//
// Bad text never raises: missing parts are empty.
//
// Threading: a record belongs to the connection thread of its request or
// response; it has no locks.
#pragma once

#include <string>

#include "base/TStringList.h"

namespace http {

class TNetCookies;

// Whether a cookie writes its expiry as an "expires" attribute (Netscape)
// or leaves it to "max-age" (RFC 2109).
enum TNetCookieFlavour { ckNetscape, ckRFC2109 };

class TNetNetscapeCookie {
 public:
  explicit TNetNetscapeCookie(TNetCookies* collection = nullptr) : Collection(collection) {}
  virtual ~TNetNetscapeCookie() = default;
  TNetNetscapeCookie(const TNetNetscapeCookie&) = delete;
  TNetNetscapeCookie& operator=(const TNetNetscapeCookie&) = delete;

  // The record as set-cookie text: name=value, path, expires (Netscape
  // flavour only), domain and secure, in that order, "; " between them;
  // attributes with empty values are left out.
  virtual std::string CookieHeaderText();
  // Stores the expiry text as given.
  virtual void SetCookieExpires(const std::string& text) { CookieExpires = text; }
  virtual std::string ServerCookieText() { return CookieHeaderText(); }
  virtual std::string ClientCookieText() { return CookieName + "=" + CookieValue; }
  // Sets the attributes from lines "NAME=value" or "FLAG" (names upper-cased
  // by ParseCookieText, matched in any letter case).
  virtual void LoadCookieAttributes(const base::TStringList& attributes);

  // Reads a cookie text into the record; the same text as last time changes
  // nothing.
  void ParseCookieText(const std::string& text);
  // Takes over another record: only from a TNetCookieRFC2109 or descendant,
  // by parsing its header text and taking its flavour; from anything else
  // nothing is copied.
  void Assign(TNetNetscapeCookie& source);

  // The collection the record belongs to; not owned.
  TNetCookies* Collection;

  std::string CookieText;
  std::string CookieDomain;
  std::string CookieExpires;
  std::string CookieName;
  std::string CookiePath;
  bool CookieSecure = false;
  std::string CookieValue;
  TNetCookieFlavour CookieFlavour = ckNetscape;

 protected:
  // The Netscape attributes appended to text.
  std::string AppendNetscapeAttributes(std::string text) const;
  void LoadNetscapeAttributes(const base::TStringList& attributes);
};

// The value of the first line "name=value" whose name equals the name in any
// letter case; empty when there is none.
std::string CookieAttributeValue(const base::TStringList& attributes, const std::string& name);

}  // namespace http
