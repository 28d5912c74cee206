// One decoded HTTP request as the server hands it to the application's
// request handler: the request line's pieces, the decoded path, query and
// form parameters, cookies and Basic credentials, next to the header fields
// of TNetRequestHeaderInfo.
//
// The server's connection cycle fills the record (see RequestDecoding.h);
// the handler only reads it. The record owns its cookies, its parameter list
// and PostStream; CurrentSession is only referred to.
//
// Threading: a record belongs to the connection thread of its request.
#pragma once

#include <memory>
#include <string>

#include "base/TStream.h"
#include "base/TStringList.h"
#include "http/TNetCookies.h"
#include "http/TNetRequestHeaderInfo.h"

namespace http {

class TNetHTTPSession;

class TNetHTTPRequestInfo : public TNetRequestHeaderInfo {
 public:
  TNetHTTPRequestInfo();

  // Replaces Params by the "&"-separated pieces of the text, each
  // URL-decoded after splitting (so an encoded "&" or "=" stays a literal
  // character). Empty pieces give empty entries; a NUL ends the text.
  void DecodeParams(const std::string& text);

  // An "Authorization" header with a non-empty value was present.
  bool AuthPresent = false;
  TNetServerCookies RequestCookies;
  // Decoded parameters, one "name=value" text per entry, in their order.
  base::TStringList Params;
  // The body stream a caller supplied before the body was read; none
  // otherwise.
  std::unique_ptr<base::TStream> PostStream;
  // The request line as read, without its line end.
  std::string RequestLine;
  // The client's dotted IPv4 address.
  std::string RemoteAddress;
  // The request's session; not owned, none while sessions are off.
  TNetHTTPSession* CurrentSession = nullptr;
  // The URL-decoded path of the target; "*" for a lone asterisk.
  std::string RequestPath;
  // The method word, upper-cased.
  std::string RequestMethod;
  // The text after the request line's last blank ("HTTP/1.1").
  std::string ProtocolVersion;
  std::string AuthUser;
  std::string AuthPassword;
  // The undecoded parameter text: the form body, the query, or both joined
  // by CR LF.
  std::string ParamText;
  // The undecoded text after the target's first "?".
  std::string QueryText;
  // The body, when it was read as text.
  std::string FormText;
};

}  // namespace http
