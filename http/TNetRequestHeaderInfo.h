// The header fields of an HTTP request (Accept, Host, User-Agent, Range, ...)
// on top of the entity fields. Building the lines also writes
// "If-Modified-Since" from LastModified, "Range" from the range fields and
// "Authorization" from AuthHandler, made from Username and Password when
// BasicAuthentication is on.
//
// The server's request record derives from this one.
//
// Threading: a record belongs to one connection thread at a time.
#pragma once

#include <memory>
#include <string>

#include "http/TNetAuthentication.h"
#include "http/TNetEntityHeaderInfo.h"

namespace http {

class TNetRequestHeaderInfo : public TNetEntityHeaderInfo {
 public:
  TNetRequestHeaderInfo();

  // Into another request record: only the request's own fields (Accept ...
  // Username, BasicAuthentication). Into any other record: the entity fields.
  void CopyTo(TNetEntityHeaderInfo& destination) const override;
  void ParseHeaders() override;
  void BuildHeaders() override;
  void ResetFields() override;

  std::string Accept;
  std::string AcceptCharSet;
  std::string AcceptEncoding;
  std::string AcceptLanguage;
  std::string From;
  std::string Password;
  std::string Referer;
  std::string UserAgent;
  std::string Username;
  std::string Host;
  bool BasicAuthentication = false;
  std::string ProxyConnection;
  // Produces the "Authorization" value; made on demand by BuildHeaders.
  std::unique_ptr<TNetAuthentication> AuthHandler;

 protected:
  void ResetRequestFields();
  void ParseRequestHeaders();
  void BuildRequestHeaders();

 private:
  void ParseRange(std::string range);
  void BuildRange();
  void BuildAuthorization();
};

}  // namespace http
