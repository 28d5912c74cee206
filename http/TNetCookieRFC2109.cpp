#include "http/TNetCookieRFC2109.h"

#include <cmath>

#include "base/DateTime.h"
#include "base/TextHelpers.h"
#include "http/CookieText.h"
#include "http/HttpDates.h"

namespace http {

namespace {

std::int64_t Milliseconds(base::TDateTime value) {
  return std::llround(value * static_cast<double>(base::MSecsPerDay));
}

// Whole seconds from one date-time to another, truncated toward zero.
std::int64_t SecondsBetween(base::TDateTime from, base::TDateTime to) {
  return (Milliseconds(to) - Milliseconds(from)) / 1000;
}

}  // namespace

TNetCookieRFC2109::TNetCookieRFC2109(TNetCookies* collection) : TNetNetscapeCookie(collection) {
  CookieFlavour = ckRFC2109;
}

void TNetCookieRFC2109::SetCookieExpires(const std::string& text) {
  if (!text.empty()) {
    try {
      CookieMaxAge = SecondsBetween(base::Now(), HttpDateToLocal(text));
    } catch (const std::exception&) {
      // An expiry that cannot be placed in time leaves max-age as it was.
    }
  }
  CookieExpires = text;
}

void TNetCookieRFC2109::LoadCookieAttributes(const base::TStringList& attributes) {
  LoadNetscapeAttributes(attributes);
  CookieMaxAge = base::StrToIntDef(CookieAttributeValue(attributes, "MAX-AGE"), -1);
  CookieVersion = CookieAttributeValue(attributes, "VERSION");
  CookieComment = CookieAttributeValue(attributes, "COMMENT");
  if (!CookieExpires.empty()) {
    return;
  }
  CookieFlavour = ckNetscape;
  if (CookieMaxAge >= 0) {
    // The date text has whole seconds only; read back, it would make the
    // max-age one second shorter than the client asked for, so it is kept.
    const std::int64_t maxAge = CookieMaxAge;
    SetCookieExpires(FormatHttpDate(
        base::Now() + static_cast<double>(maxAge) * 1000.0 / base::MSecsPerDay, false));
    CookieMaxAge = maxAge;
  }
}

std::string TNetCookieRFC2109::CookieHeaderText() {
  return AppendRFC2109Attributes(AppendNetscapeAttributes({}));
}

std::string TNetCookieRFC2109::AppendRFC2109Attributes(std::string text) const {
  if (CookieMaxAge >= 0 && CookieExpires.empty()) {
    text = AppendCookieAttribute("max-age", std::to_string(CookieMaxAge), text);
  }
  text = AppendCookieAttribute("comment", CookieComment, text);
  return AppendCookieAttribute("version", CookieVersion, text);
}

}  // namespace http
