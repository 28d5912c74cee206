#include "http/TNetResponseHeaderInfo.h"

#include "base/TextHelpers.h"

namespace http {

TNetResponseHeaderInfo::TNetResponseHeaderInfo() {
  ResetResponseFields();
}

void TNetResponseHeaderInfo::ResetFields() {
  ResetEntityFields();
  ResetResponseFields();
}

void TNetResponseHeaderInfo::ResetResponseFields() {
  Location.clear();
  Server.clear();
  ProxyAuthenticate.Clear();
  WWWAuthenticate.Clear();
}

void TNetResponseHeaderInfo::ParseHeaders() {
  ParseResponseHeaders();
  ParseEntityHeaders();
}

void TNetResponseHeaderInfo::ParseResponseHeaders() {
  Location = HeaderLines.HeaderValue("Location");
  Server = HeaderLines.HeaderValue("Server");
  ProxyConnection = HeaderLines.HeaderValue("Proxy-Connection");
  const std::string range = HeaderLines.HeaderValue("Content-Range");
  if (!range.empty()) {
    ParseContentRange(range);
  }
  WWWAuthenticate.Clear();
  HeaderLines.ExtractValues("WWW-Authenticate", &WWWAuthenticate);
  ProxyAuthenticate.Clear();
  HeaderLines.ExtractValues("Proxy-Authenticate", &ProxyAuthenticate);
}

// "bytes start-end/size".
void TNetResponseHeaderInfo::ParseContentRange(std::string range) {
  base::Fetch(range, " ");
  ContentRangeStart = base::StrToUInt32(base::Fetch(range, "-"));
  ContentRangeEnd = base::StrToUInt32(base::Fetch(range, "/"));
}

}  // namespace http
