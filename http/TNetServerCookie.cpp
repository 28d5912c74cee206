#include "http/TNetServerCookie.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/NetErrors.h"

namespace http {

namespace {

const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string FormatCookieExpiry(std::int64_t unixSeconds) {
  const auto instant = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  if (gmtime_r(&instant, &utc) == nullptr) {
    throw net::ENetException(std::strerror(errno));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d-%s-%d %02d:%02d:%02d GMT", DayNames[utc.tm_wday],
                utc.tm_mday, MonthNames[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

TNetServerCookie::TNetServerCookie(TNetCookies* collection) : TNetCookieRFC2109(collection) {
  CookieFlavour = ckNetscape;
}

std::string TNetServerCookie::CookieHeaderText() {
  if (CookieMaxAge >= 0) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    CookieExpires = FormatCookieExpiry(now + CookieMaxAge);
  }
  return TNetCookieRFC2109::CookieHeaderText();
}

}  // namespace http
