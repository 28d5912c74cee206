// The steps that turn a raw HTTP request into a TNetHTTPRequestInfo. The
// server's connection cycle calls them in this order, after it has read the
// request line, the header lines (ParseHeaders) and the body:
//
//   SplitRequestLine         method, target and version of the line
//   TakeTextBody             FormText and ParamText from a text body
//   SplitQuery               QueryText, and the query joined to ParamText
//   DecodeRequestParams      Params from the form body or the query
//   ReadRequestCookies       RequestCookies from every "Cookie" line
//   DecodeRequestPath        RequestPath, and Host from an absolute target
//   DecodeAuthorization      AuthPresent, AuthUser, AuthPassword
//
// DecodeRequestTarget runs the last five with the version in between.
//
// Threading: stateless; each call works on the caller's record only.
#pragma once

#include <string>

#include "base/TStream.h"
#include "http/TNetHTTPRequestInfo.h"

namespace http {

struct TNetRequestLine {
  std::string Method;  // upper-cased
  std::string Target;
  std::string Version;
};

// The version is the text after the last blank; the method the text before
// the first blank of the rest, the target what follows it. Raises
// ENetHTTPErrorParsingCommand when the line has no blank.
TNetRequestLine SplitRequestLine(const std::string& line);

// When the body was read into a text stream, its text becomes FormText and
// ParamText; any other stream (or none) leaves both as they are.
void TakeTextBody(TNetHTTPRequestInfo& request, const base::TStream* body);

// Cuts the target at its first "?" and stores the rest as QueryText; a
// non-empty query is added to ParamText (after CR LF when it holds a body).
void SplitQuery(TNetHTTPRequestInfo& request, std::string& target);

// With parseParams: ParamText for exactly "application/x-www-form-urlencoded"
// (any letter case), QueryText for any other content type.
void DecodeRequestParams(TNetHTTPRequestInfo& request, bool parseParams);

// Every value of a "Cookie" line (any letter case), cut at semicolons; each
// piece becomes a cookie of RequestCookies.
void ReadRequestCookies(TNetHTTPRequestInfo& request);

// RequestPath from a target without its query; a host named in an absolute
// target fills an empty Host.
void DecodeRequestPath(TNetHTTPRequestInfo& request, const std::string& target);

// Basic credentials from the first "Authorization" line. Raises
// ENetHTTPUnsupportedAuthorisationScheme for any other scheme and
// net::ENetException ("Uneven size in DecodeToStream.") for Base64 text of
// the wrong length.
void DecodeAuthorization(TNetHTTPRequestInfo& request);

// SplitQuery, DecodeRequestParams, ReadRequestCookies, ProtocolVersion,
// DecodeRequestPath and DecodeAuthorization, in that order.
void DecodeRequestTarget(TNetHTTPRequestInfo& request, std::string target,
                         const std::string& version, bool parseParams);

}  // namespace http
