#include <gtest/gtest.h>

#include <chrono>

#include <cmath>
#include <ctime>
#include <regex>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "http/HttpDates.h"
#include "http/TNetCookies.h"
#include "tests/support/TimeZone.h"

namespace {

using namespace http;
using testsupport::ScopedTimeZone;

TEST(TNetCookies, PieceGivesNameAndValue) {
  struct Case {
    const char* piece;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"a=1", "a", "1"}, {"a", "", ""}, {"a=", "a", ""}, {"a=b=c", "a", "b=c"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    TNetCookies cookies;
    TNetCookieRFC2109& cookie = cookies.AddCookie(c.piece);
    EXPECT_EQ(cookie.CookieName, c.name) << c.piece;
    EXPECT_EQ(cookie.CookieValue, c.value) << c.piece;
  }
}

TEST(TNetCookieRFC2109, QuotedPathAndSecureGiveNetscapeText) {
  TNetCookieRFC2109 cookie;
  EXPECT_EQ(cookie.CookieFlavour, ckRFC2109);
  cookie.ParseCookieText("a=1; path=\"/x\"; Secure");
  EXPECT_EQ(cookie.CookiePath, "/x");
  EXPECT_TRUE(cookie.CookieSecure);
  EXPECT_EQ(cookie.CookieFlavour, ckNetscape);
  EXPECT_EQ(cookie.CookieMaxAge, -1);
  EXPECT_EQ(cookie.CookieHeaderText(), "a=1; path=/x; secure");
}

TEST(TNetCookieRFC2109, SecureOnlyAsABareFlag) {
  TNetCookieRFC2109 cookie;
  cookie.ParseCookieText("a=1; secure=1; Domain=phone; Version=1; Comment=hi");
  EXPECT_FALSE(cookie.CookieSecure);
  EXPECT_EQ(cookie.CookieDomain, "phone");
  EXPECT_EQ(cookie.CookieHeaderText(), "a=1; domain=phone; comment=hi; version=1");
}

TEST(TNetCookieRFC2109, MaxAgeSetsExpiresText) {
  ScopedTimeZone zone(testsupport::ZoneTwoHoursEast);
  TNetCookieRFC2109 cookie;
  const base::TDateTime before = base::Now();
  cookie.ParseCookieText("a=1; max-age=60");
  EXPECT_EQ(cookie.CookieMaxAge, 60);
  EXPECT_EQ(cookie.CookieFlavour, ckNetscape);
  EXPECT_TRUE(std::regex_match(cookie.CookieExpires,
                               std::regex(R"(\w{3}, \d{1,2} \w{3} \d{4} \d\d:\d\d:\d\d \+0200)")))
      << cookie.CookieExpires;
  const double secondsAhead = (HttpDateToLocal(cookie.CookieExpires) - before) * 86400.0;
  EXPECT_NEAR(secondsAhead, 60.0, 2.0);
  EXPECT_EQ(cookie.CookieHeaderText(), "a=1; expires=" + cookie.CookieExpires);
}

TEST(TNetCookieRFC2109, ExpiresWithoutMaxAgeWritesNeither) {
  TNetCookieRFC2109 cookie;
  cookie.ParseCookieText("a=1; expires=Sun, 06 Nov 2050 08:49:37 GMT");
  EXPECT_EQ(cookie.CookieMaxAge, -1);
  EXPECT_EQ(cookie.CookieFlavour, ckRFC2109);
  EXPECT_EQ(cookie.CookieExpires, "Sun, 06 Nov 2050 08:49:37 GMT");
  EXPECT_EQ(cookie.CookieHeaderText(), "a=1");
}

TEST(TNetCookieRFC2109, SetCookieExpiresDerivesMaxAgeAndKeepsBadText) {
  TNetCookieRFC2109 cookie;
  cookie.SetCookieExpires("Sun, 06 Nov 2050 08:49:37 GMT");
  EXPECT_GT(cookie.CookieMaxAge, 20LL * 365 * 86400);
  cookie.SetCookieExpires("not a date");
  EXPECT_EQ(cookie.CookieExpires, "not a date");
  EXPECT_LT(cookie.CookieMaxAge, 0);
}

TEST(TNetServerCookie, MaxAgeGivesUtcExpiryAndNoMaxAge) {
  ScopedTimeZone zone(testsupport::ZoneFiveHoursWest);
  TNetServerCookies cookies;
  TNetServerCookie& cookie = cookies.NewServerCookie();
  EXPECT_EQ(cookie.CookieFlavour, ckNetscape);
  cookie.CookieName = "s";
  cookie.CookieValue = "v";
  cookie.CookiePath = "/";
  EXPECT_EQ(cookie.ServerCookieText(), "s=v; path=/");

  cookie.CookieMaxAge = 60;
  // The same clock the cookie reads: time() runs on a coarser clock that can
  // still show the previous second.
  const auto nowSeconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t before = nowSeconds() + 60;
  const std::string text = cookie.ServerCookieText();
  const std::int64_t after = nowSeconds() + 60;
  EXPECT_TRUE(text == "s=v; path=/; expires=" + FormatCookieExpiry(before) ||
              text == "s=v; path=/; expires=" + FormatCookieExpiry(after))
      << text;
  EXPECT_EQ(text, "s=v; path=/; expires=" + cookie.CookieExpires);
}

TEST(TNetServerCookie, ExpiryFormat) {
  EXPECT_EQ(FormatCookieExpiry(784111777), "Sun, 6-Nov-1994 08:49:37 GMT");
  EXPECT_EQ(FormatCookieExpiry(1798761599), "Thu, 31-Dec-2026 23:59:59 GMT");
}

TEST(TNetNetscapeCookie, EmptyValueLeavesNameOut) {
  TNetServerCookie cookie;
  cookie.CookieName = "s";
  cookie.CookiePath = "/";
  EXPECT_EQ(cookie.CookieHeaderText(), "path=/");
  EXPECT_EQ(cookie.ClientCookieText(), "s=");
}

TEST(TNetNetscapeCookie, CopiesOnlyFromRFC2109Cookies) {
  TNetCookieRFC2109 source;
  source.ParseCookieText("a=1; path=/x; expires=Sun, 06 Nov 2050 08:49:37 GMT");
  TNetNetscapeCookie copy;
  copy.Assign(source);
  EXPECT_EQ(copy.CookieName, "a");
  EXPECT_EQ(copy.CookiePath, "/x");
  EXPECT_EQ(copy.CookieFlavour, ckRFC2109);

  TNetNetscapeCookie plain;
  plain.ParseCookieText("b=2");
  TNetCookieRFC2109 untouched;
  untouched.Assign(plain);
  EXPECT_EQ(untouched.CookieName, "");
}

TEST(TNetCookies, FindCookieIgnoresCaseAndStopsAtTheEnd) {
  TNetCookies cookies;
  cookies.AddCookie("Session=1");
  cookies.AddCookie("other=2");
  cookies.AddCookie("SESSION=3");
  EXPECT_EQ(cookies.FindCookie(0, "session"), 0);
  EXPECT_EQ(cookies.FindCookie(1, "session"), 2);
  EXPECT_EQ(cookies.FindCookie(0, "missing"), -1);
  EXPECT_EQ(cookies.FindCookie(cookies.Count(), "session"), -1);
  EXPECT_EQ(cookies.CookieAt(2).CookieValue, "3");
  EXPECT_THROW(cookies.CookieAt(3), base::EListError);
}

}  // namespace
