// The ordered cookie collections of the request and response records.
// TNetCookies owns TNetCookieRFC2109 items (freed with the collection);
// TNetServerCookies can also append TNetServerCookie items.
//
// Positions count from 0.
//
// Threading: a collection belongs to the connection thread of its record;
// it has no locks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/TNetCookieRFC2109.h"
#include "http/TNetServerCookie.h"

namespace http {

class TNetEntityHeaderInfo;

class TNetCookies {
 public:
  explicit TNetCookies(TNetEntityHeaderInfo* owner = nullptr) : Owner(owner) {}
  virtual ~TNetCookies() = default;
  TNetCookies(const TNetCookies&) = delete;
  TNetCookies& operator=(const TNetCookies&) = delete;

  int Count() const { return static_cast<int>(Items.size()); }
  // Raises base::EListError outside the collection.
  TNetCookieRFC2109& CookieAt(int index) const;
  TNetCookieRFC2109& NewCookie();
  // A new cookie parsed from the text.
  TNetCookieRFC2109& AddCookie(const std::string& text);
  // The position of the first cookie at or after firstIndex whose name
  // equals the name in any letter case; -1 when there is none.
  int FindCookie(int firstIndex, const std::string& name) const;
  void Clear() { Items.clear(); }

  // The header record that holds the collection; not owned.
  TNetEntityHeaderInfo* Owner;

 protected:
  std::vector<std::unique_ptr<TNetCookieRFC2109>> Items;
};

class TNetServerCookies : public TNetCookies {
 public:
  using TNetCookies::TNetCookies;
  TNetServerCookie& NewServerCookie();
};

}  // namespace http
