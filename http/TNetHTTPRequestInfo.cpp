/*
 * Holds the decoded request and splits the parameter text into URL-decoded entries.
 */
#include "http/TNetHTTPRequestInfo.h"

#include "http/TNetURI.h"

namespace http {

TNetHTTPRequestInfo::TNetHTTPRequestInfo() : RequestCookies(this) {
  SetContentLength(-1);
}

void TNetHTTPRequestInfo::DecodeParams(const std::string& text) {
  Params.Clear();
  const std::string params = text.substr(0, text.find('\0'));
  if (params.empty()) {
    return;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t ampersand = params.find('&', start);
    // On the last piece ampersand is npos, so substr takes the rest; "a=1&&b=" gives "a=1", "" and
    // "b=".
    Params.Add(TNetURI::UrlDecode(params.substr(start, ampersand - start)));
    if (ampersand == std::string::npos) {
      return;
    }
    start = ampersand + 1;
  }
}

}  // namespace http
