/*
 * Keeps each cookie behind its own unique_ptr, so a reference returned by NewCookie, AddCookie or
 * CookieAt stays on the same object while more cookies are appended, until Clear; FindCookie scans
 * names from a given position.
 */
#include "http/TNetCookies.h"

#include "base/Exception.h"
#include "base/TextHelpers.h"

namespace http {

TNetCookieRFC2109& TNetCookies::CookieAt(int index) const {
  if (index < 0 || index >= Count()) {
    throw base::EListError(index);
  }
  return *Items[static_cast<std::size_t>(index)];
}

TNetCookieRFC2109& TNetCookies::NewCookie() {
  Items.push_back(std::make_unique<TNetCookieRFC2109>(this));
  return *Items.back();
}

TNetCookieRFC2109& TNetCookies::AddCookie(const std::string& text) {
  TNetCookieRFC2109& cookie = NewCookie();
  cookie.ParseCookieText(text);
  return cookie;
}

int TNetCookies::FindCookie(int firstIndex, const std::string& name) const {
  // A negative start counts as 0, so FindCookie(-3, name) scans from the first cookie.
  for (int i = firstIndex < 0 ? 0 : firstIndex; i < Count(); ++i) {
    if (base::SameText(Items[static_cast<std::size_t>(i)]->CookieName, name)) {
      return i;
    }
  }
  return -1;
}

TNetServerCookie& TNetServerCookies::NewServerCookie() {
  auto cookie = std::make_unique<TNetServerCookie>(this);
  TNetServerCookie& result = *cookie;
  Items.push_back(std::move(cookie));
  return result;
}

}  // namespace http
