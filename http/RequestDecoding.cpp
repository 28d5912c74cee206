/*
 * Turns the request line and the already parsed header lines into the fields of a request record.
 * SplitRequestLine runs first; the other steps work on the same record, and DecodeRequestTarget
 * fixes their order. SplitQuery must cut the query off the target before DecodeRequestPath reads
 * it, and must join it to ParamText before DecodeRequestParams decodes it.
 */
#include "http/RequestDecoding.h"

#include "base/TextHelpers.h"
#include "http/HttpErrors.h"
#include "http/TNetDecoder.h"
#include "http/TNetURI.h"

namespace http {

TNetRequestLine SplitRequestLine(const std::string& line) {
  // The version is taken from the last blank, so a target holding blanks stays whole: "GET /a b
  // HTTP/1.1" gives version "HTTP/1.1", method "GET" and target "/a b".
  const std::size_t lastBlank = line.rfind(' ');
  if (lastBlank == std::string::npos) {
    throw ENetHTTPErrorParsingCommand();
  }
  TNetRequestLine result;
  result.Version = line.substr(lastBlank + 1);
  std::string rest = line.substr(0, lastBlank);
  result.Method = base::UpperCase(base::Fetch(rest, " "));
  result.Target = rest;
  return result;
}

void TakeTextBody(TNetHTTPRequestInfo& request, const base::TStream* body) {
  if (const auto* text = dynamic_cast<const base::TStringStream*>(body)) {
    request.FormText = text->DataString();
    request.ParamText = text->DataString();
  }
}

void SplitQuery(TNetHTTPRequestInfo& request, std::string& target) {
  const std::size_t question = target.find('?');
  // "/p?a=1" leaves target "/p" and QueryText "a=1"; a trailing "?" gives an empty query and
  // leaves ParamText as it was.
  request.QueryText = question == std::string::npos ? std::string() : target.substr(question + 1);
  if (question != std::string::npos) {
    target.erase(question);
  }
  if (!request.QueryText.empty()) {
    request.ParamText = request.ParamText.empty() ? request.QueryText
                                                  : request.ParamText + "\r\n" + request.QueryText;
  }
}

void DecodeRequestParams(TNetHTTPRequestInfo& request, bool parseParams) {
  if (!parseParams) {
    return;
  }
  // The content type is compared whole, so "application/x-www-form-urlencoded; charset=utf-8"
  // decodes QueryText instead of the body.
  const bool form = base::LowerCase(request.ContentType) == "application/x-www-form-urlencoded";
  request.DecodeParams(form ? request.ParamText : request.QueryText);
}

void ReadRequestCookies(TNetHTTPRequestInfo& request) {
  base::TStringList values;
  request.HeaderLines.ExtractValues("cookie", &values);
  // Each value is copied so that trimming never changes the header list; "a=1; b=2" yields "a=1",
  // then "b=2" after the loop, and a trailing ";" adds nothing.
  for (std::string value : values.Strings()) {
    std::size_t semicolon = 0;
    while ((semicolon = value.find(';')) != std::string::npos) {
      request.RequestCookies.AddCookie(value.substr(0, semicolon));
      value = base::Trim(value.substr(semicolon + 1));
    }
    if (!value.empty()) {
      request.RequestCookies.AddCookie(value);
    }
  }
}

void DecodeRequestPath(TNetHTTPRequestInfo& request, const std::string& target) {
  // "*" (as in "OPTIONS *") is no URI and is kept as it stands.
  if (target == "*") {
    request.RequestPath = "*";
    return;
  }
  const TNetURI uri(target);
  // Path and file are URL-decoded; the parameters are appended undecoded.
  request.RequestPath = TNetURI::UrlDecode(uri.Path) + TNetURI::UrlDecode(uri.File) + uri.Params;
  if (!uri.Host.empty() && request.Host.empty()) {
    request.Host = uri.Host;
  }
}

void DecodeAuthorization(TNetHTTPRequestInfo& request) {
  std::string value = request.HeaderLines.HeaderValue("Authorization");
  request.AuthPresent = !value.empty();
  if (!request.AuthPresent) {
    return;
  }
  const std::string scheme = base::Fetch(value, " ");
  if (!base::SameText(scheme, "Basic")) {
    throw ENetHTTPUnsupportedAuthorisationScheme();
  }
  // The scheme has been fetched off, so only the Base64 text is decoded; the user is what precedes
  // the first colon and the password keeps any further colons.
  std::string credentials = TNetDecoderMIME::DecodeText(value);
  request.AuthUser = base::Fetch(credentials, ":");
  request.AuthPassword = credentials;
}

void DecodeRequestTarget(TNetHTTPRequestInfo& request, std::string target,
                         const std::string& version, bool parseParams) {
  SplitQuery(request, target);
  DecodeRequestParams(request, parseParams);
  ReadRequestCookies(request);
  request.ProtocolVersion = version;
  DecodeRequestPath(request, target);
  DecodeAuthorization(request);
}

}  // namespace http
