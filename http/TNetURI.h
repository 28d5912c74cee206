// Splits a request target or URL into protocol, host, port, user name,
// password, path, file, parameters and fragment, and decodes URL escapes.
//
// Every text splits; missing pieces are empty. Backslashes count as slashes.
//
// Threading: an object belongs to one thread; UrlDecode keeps no state.
#pragma once

#include <string>

namespace http {

class TNetURI {
 public:
  TNetURI() = default;
  // Splits a non-empty text at once.
  explicit TNetURI(const std::string& uri);

  // Absolute form ("proto://user:pass@host:port/path/file?params#fragment")
  // when the text contains "://", else relative ("/path/file=params"). The
  // parameters start at the first "?" or, without one, at the first "=".
  void SplitUri(const std::string& uri);

  // "+" becomes a blank; "%" and two hex digits become that byte (1 to 255).
  // An escape that is not valid hex, or stands for 0, is dropped with the two
  // characters after its "%"; a "%" with one hex digit at the very end gives
  // that digit's byte.
  static std::string UrlDecode(const std::string& text);
  // Every backslash becomes a slash, except in double-byte characters.
  static std::string NormalizeSlashes(std::string text);

  std::string URI;
  std::string Protocol;
  std::string Host;
  std::string Port;
  std::string Username;
  std::string Password;
  std::string Path;
  std::string File;
  std::string Params;
  std::string Fragment;

 private:
  void SplitAuthority(std::string hostPart);
  void SplitPathAndFile(const std::string& rest, bool absolute);
};

}  // namespace http
