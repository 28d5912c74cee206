// The header fields of an HTTP response (Location, Server, the
// authentication challenges, "Content-Range") on top of the entity fields.
//
// The server's response record derives from this one and builds its own
// header lines.
//
// Threading: a record belongs to one connection thread at a time.
#pragma once

#include <string>

#include "http/TNetEntityHeaderInfo.h"
#include "http/TNetHeaderList.h"

namespace http {

class TNetResponseHeaderInfo : public TNetEntityHeaderInfo {
 public:
  TNetResponseHeaderInfo();

  // Raises base::EConvertError when "Content-Range" is present and its start
  // or end is not a number.
  void ParseHeaders() override;
  void ResetFields() override;

  // Copy the lines of the list into the challenge lists.
  void SetProxyAuthenticate(const base::TStringList& lines) { ProxyAuthenticate.Assign(lines); }
  void SetWWWAuthenticate(const base::TStringList& lines) { WWWAuthenticate.Assign(lines); }

  std::string Location;
  std::string Server;
  std::string ProxyConnection;
  // Every "Proxy-Authenticate" and "WWW-Authenticate" value, one per line.
  TNetHeaderList ProxyAuthenticate;
  TNetHeaderList WWWAuthenticate;

 protected:
  void ResetResponseFields();
  void ParseResponseHeaders();

 private:
  void ParseContentRange(std::string range);
};

}  // namespace http
