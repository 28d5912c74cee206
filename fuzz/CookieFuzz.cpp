// Feeds the input as cookie text three ways: as one cookie piece parsed by
// TNetNetscapeCookie::ParseCookieText and by the request cookies' own
// TNetCookieRFC2109 (max-age, expires dates, version), and as the values of
// request "Cookie" header lines read by ReadRequestCookies.
//
// Expected: nothing is raised; bad cookie text leaves parts empty. Findings:
// any error, a crash or sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "http/RequestDecoding.h"
#include "http/TNetCookies.h"
#include "http/TNetHTTPRequestInfo.h"
#include "http/TNetNetscapeCookie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);

  http::TNetNetscapeCookie netscape;
  netscape.ParseCookieText(text);
  (void)netscape.CookieHeaderText();
  (void)netscape.ClientCookieText();

  http::TNetCookies cookies;
  http::TNetCookieRFC2109& cookie = cookies.AddCookie(text);
  (void)cookie.CookieHeaderText();
  http::TNetNetscapeCookie copy;
  copy.Assign(cookie);

  // Each input line becomes the value of a "Cookie" line of a request.
  base::TStringList pieces;
  pieces.SetText(text);
  http::TNetHTTPRequestInfo request;
  for (const std::string& piece : pieces.Strings()) {
    request.HeaderLines.Add("Cookie: " + piece);
  }
  http::ReadRequestCookies(request);
  for (int i = 0; i < request.RequestCookies.Count(); ++i) {
    const std::string& name = request.RequestCookies.CookieAt(i).CookieName;
    if (request.RequestCookies.FindCookie(0, name) < 0) {
      std::abort();
    }
  }
  return 0;
}
