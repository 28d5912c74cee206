#include "http/TNetRequestHeaderInfo.h"

#include "base/TextHelpers.h"
#include "http/HttpDates.h"
#include "http/TNetBasicAuthentication.h"

namespace http {

namespace {

void SetIfNotEmpty(TNetHeaderList& lines, const std::string& name, const std::string& value) {
  if (!value.empty()) {
    lines.SetHeaderValue(name, value);
  }
}

}  // namespace

TNetRequestHeaderInfo::TNetRequestHeaderInfo() {
  ResetRequestFields();
}

void TNetRequestHeaderInfo::ResetFields() {
  ResetRequestFields();
  ResetEntityFields();
}

void TNetRequestHeaderInfo::ResetRequestFields() {
  Accept = "text/html, */*";
  AcceptCharSet.clear();
  UserAgent = "Mozilla/3.0 (compatible; Net Library)";
  BasicAuthentication = false;
}

void TNetRequestHeaderInfo::ParseHeaders() {
  ParseRequestHeaders();
  ParseEntityHeaders();
}

void TNetRequestHeaderInfo::ParseRequestHeaders() {
  Accept = HeaderLines.HeaderValue("Accept");
  AcceptCharSet = HeaderLines.HeaderValue("Accept-Charset");
  AcceptEncoding = HeaderLines.HeaderValue("Accept-Encoding");
  AcceptLanguage = HeaderLines.HeaderValue("Accept-Language");
  Host = HeaderLines.HeaderValue("Host");
  From = HeaderLines.HeaderValue("From");
  Referer = HeaderLines.HeaderValue("Referer");
  UserAgent = HeaderLines.HeaderValue("User-Agent");
  const std::string range = HeaderLines.HeaderValue("Range");
  if (!range.empty()) {
    ParseRange(range);
  }
}

// "bytes=start-end"; a part that is not a number reads as 0.
void TNetRequestHeaderInfo::ParseRange(std::string range) {
  base::Fetch(range, "=");
  ContentRangeStart = base::StrToUInt32Def(base::Fetch(range, "-"), 0);
  ContentRangeEnd = base::StrToUInt32Def(base::Fetch(range, " "), 0);
}

void TNetRequestHeaderInfo::BuildHeaders() {
  BuildEntityHeaders();
  BuildRequestHeaders();
}

void TNetRequestHeaderInfo::BuildRequestHeaders() {
  SetIfNotEmpty(HeaderLines, "Proxy-Connection", ProxyConnection);
  SetIfNotEmpty(HeaderLines, "Host", Host);
  SetIfNotEmpty(HeaderLines, "Accept", Accept);
  SetIfNotEmpty(HeaderLines, "Accept-Charset", AcceptCharSet);
  SetIfNotEmpty(HeaderLines, "Accept-Encoding", AcceptEncoding);
  SetIfNotEmpty(HeaderLines, "Accept-Language", AcceptLanguage);
  SetIfNotEmpty(HeaderLines, "From", From);
  SetIfNotEmpty(HeaderLines, "Referer", Referer);
  SetIfNotEmpty(HeaderLines, "User-Agent", UserAgent);
  if (LastModified > 0) {
    HeaderLines.SetHeaderValue("If-Modified-Since", FormatHttpDate(LastModified, false));
  }
  BuildRange();
  BuildAuthorization();
}

void TNetRequestHeaderInfo::BuildRange() {
  if (ContentRangeStart == 0 && ContentRangeEnd == 0) {
    return;
  }
  std::string range = "bytes=" + std::to_string(ContentRangeStart) + "-";
  if (ContentRangeEnd != 0) {
    range += std::to_string(ContentRangeEnd);
  }
  HeaderLines.SetHeaderValue("Range", range);
}

void TNetRequestHeaderInfo::BuildAuthorization() {
  if (!AuthHandler && BasicAuthentication) {
    AuthHandler = std::make_unique<TNetBasicAuthentication>();
    AuthHandler->SetUsername(Username);
    AuthHandler->SetPassword(Password);
  }
  if (AuthHandler) {
    SetIfNotEmpty(HeaderLines, "Authorization", AuthHandler->AuthorizationText());
  }
}

void TNetRequestHeaderInfo::CopyTo(TNetEntityHeaderInfo& destination) const {
  auto* request = dynamic_cast<TNetRequestHeaderInfo*>(&destination);
  if (request == nullptr) {
    CopyEntityFieldsTo(destination);
    return;
  }
  request->Accept = Accept;
  request->AcceptCharSet = AcceptCharSet;
  request->AcceptEncoding = AcceptEncoding;
  request->AcceptLanguage = AcceptLanguage;
  request->From = From;
  request->Password = Password;
  request->Referer = Referer;
  request->UserAgent = UserAgent;
  request->Username = Username;
  request->BasicAuthentication = BasicAuthentication;
}

}  // namespace http
