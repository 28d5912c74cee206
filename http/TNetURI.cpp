#include "http/TNetURI.h"

#include <algorithm>

#include "base/TextHelpers.h"

namespace http {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The value of one or two hex digits; -1 when there are none or any is not a
// hex digit.
int HexValue(const std::string& digits) {
  if (digits.empty()) {
    return -1;
  }
  int value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// Moves the text after the first occurrence of the mark into tail and cuts
// the text there; nothing happens when the mark does not occur.
void CutAtFirst(std::string& text, char mark, std::string& tail) {
  const std::size_t at = text.find(mark);
  if (at != std::string::npos) {
    tail = text.substr(at + 1);
    text.erase(at);
  }
}

}  // namespace

TNetURI::TNetURI(const std::string& uri) {
  if (!uri.empty()) {
    SplitUri(uri);
  }
}

std::string TNetURI::UrlDecode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      result += text[i] == '+' ? ' ' : text[i];
      ++i;
      continue;
    }
    const int value = HexValue(text.substr(i + 1, 2));
    if (value >= 1 && value <= 255) {
      result += static_cast<char>(value);
    }
    i += 3;
  }
  return result;
}

std::string TNetURI::NormalizeSlashes(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (base::IsLeadByte(static_cast<unsigned char>(text[i]))) {
      ++i;  // the trail byte of a double-byte character stays as it is
    } else if (text[i] == '\\') {
      text[i] = '/';
    }
  }
  return text;
}

void TNetURI::SplitUri(const std::string& uri) {
  URI = NormalizeSlashes(uri);
  Protocol.clear();
  Host.clear();
  Port.clear();
  Username.clear();
  Password.clear();
  Path.clear();
  File.clear();
  Params.clear();
  Fragment.clear();
  const std::size_t scheme = URI.find("://");
  if (scheme == std::string::npos) {
    SplitPathAndFile(URI, false);
  } else {
    Protocol = URI.substr(0, scheme);
    std::string rest = URI.substr(scheme + 3);
    std::string hostPart = base::Fetch(rest, "/");
    SplitAuthority(hostPart);
    SplitPathAndFile(rest, true);
    CutAtFirst(File, '#', Fragment);
  }
  if (Fragment.empty()) {
    CutAtFirst(Params, '#', Fragment);
  }
}

// "user:password@host:port".
void TNetURI::SplitAuthority(std::string hostPart) {
  const std::size_t at = hostPart.find('@');
  if (at != std::string::npos) {
    std::string credentials = hostPart.substr(0, at);
    hostPart.erase(0, at + 1);
    Username = base::Fetch(credentials, ":");
    Password = Username.empty() ? std::string() : credentials;
  }
  Host = base::Fetch(hostPart, ":");
  Port = hostPart;
}

// The path ends at the last "/" before the parameters; the file is what
// lies between the path and the parameters.
void TNetURI::SplitPathAndFile(const std::string& rest, bool absolute) {
  std::size_t paramsAt = rest.find('?');
  if (paramsAt == std::string::npos) {
    paramsAt = rest.find('=');
  }
  const std::size_t slash =
      paramsAt == std::string::npos ? rest.rfind('/') : rest.rfind('/', paramsAt);
  const std::size_t pathLength = slash == std::string::npos ? 0 : slash + 1;
  Path = (absolute ? "/" : "") + rest.substr(0, pathLength);
  if (paramsAt == std::string::npos) {
    File = rest.substr(pathLength);
  } else {
    Params = rest.substr(paramsAt);
    File = rest.substr(0, paramsAt);
    File.erase(0, std::min(pathLength, File.size()));
  }
}

}  // namespace http
