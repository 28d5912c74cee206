/*
 * Parses a cookie text into name, value and the path, expires, domain and secure attributes, and
 * writes them back as header text. ParseCookieText splits the text at semicolons, takes the first
 * piece as name=value, rewrites the rest as upper-case names with the first value given for each,
 * and passes them to LoadCookieAttributes. Assign copies an RFC 2109 cookie by rendering its
 * header text and parsing that.
 */
#include "http/TNetNetscapeCookie.h"

#include "base/TextHelpers.h"
#include "http/CookieText.h"
#include "http/TNetCookieRFC2109.h"

namespace http {

namespace {

// The pieces between semicolons, trimmed; without any semicolon the lines of
// the text as they stand.
base::TStringList SplitCookieText(std::string text) {
  base::TStringList lines;
  // Example: "a=1; path=/; secure" gives "a=1", "path=/" and "secure"; a trailing ";" adds no
  // empty piece.
  if (text.find(';') == std::string::npos) {
    lines.SetText(text);
    return lines;
  }
  std::size_t at = 0;
  while ((at = text.find(';')) != std::string::npos) {
    lines.Add(base::Trim(text.substr(0, at)));
    text.erase(0, at + 1);
  }
  if (!text.empty()) {
    lines.Add(base::Trim(text));
  }
  return lines;
}

// Every attribute line as "NAME=value of the first line of that name", or
// as its upper-cased self when it has no "=".
void NormaliseAttributes(base::TStringList& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      lines.Put(i, base::UpperCase(line));
      continue;
    }
    const std::string name = line.substr(0, equals);
    // With "path=/a" and a later "Path=/b", both lines become "PATH=/a", since the value is the
    // first of that name.
    lines.Put(i, base::UpperCase(name) + "=" + CookieAttributeValue(lines, name));
  }
}

}  // namespace

std::string CookieAttributeValue(const base::TStringList& attributes, const std::string& name) {
  for (const std::string& line : attributes.Strings()) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && base::SameText(line.substr(0, equals), name)) {
      // Only the first "=" splits, so "a=b=c" gives "b=c" for name "a".
      return line.substr(equals + 1);
    }
  }
  return {};
}

void TNetNetscapeCookie::ParseCookieText(const std::string& text) {
  // Parsing the last parsed text again keeps the current fields.
  if (text == CookieText) {
    return;
  }
  CookieText = text;
  base::TStringList lines = SplitCookieText(text);
  CookieName.clear();
  CookieValue.clear();
  if (lines.Count() > 0) {
    const std::string& first = lines[0];
    const std::size_t equals = first.find('=');
    // A first piece without "=" leaves name and value empty but is still taken off.
    if (equals != std::string::npos) {
      CookieName = first.substr(0, equals);
      CookieValue = first.substr(equals + 1);
    }
    lines.Delete(0);
  }
  NormaliseAttributes(lines);
  LoadCookieAttributes(lines);
}

void TNetNetscapeCookie::LoadCookieAttributes(const base::TStringList& attributes) {
  LoadNetscapeAttributes(attributes);
  // Only an empty expiry sets the flavour; otherwise the flavour already set stays.
  if (CookieExpires.empty()) {
    CookieFlavour = ckNetscape;
  }
}

void TNetNetscapeCookie::LoadNetscapeAttributes(const base::TStringList& attributes) {
  CookiePath = CookieAttributeValue(attributes, "PATH");
  // One double quote comes off each end: "\"/a\"" becomes "/a".
  if (!CookiePath.empty() && CookiePath.front() == '"') {
    CookiePath.erase(0, 1);
  }
  if (!CookiePath.empty() && CookiePath.back() == '"') {
    CookiePath.pop_back();
  }
  SetCookieExpires(CookieAttributeValue(attributes, "EXPIRES"));
  CookieDomain = CookieAttributeValue(attributes, "DOMAIN");
  CookieSecure = false;
  for (const std::string& line : attributes.Strings()) {
    // Only a bare SECURE line counts; "secure=x" does not.
    CookieSecure = CookieSecure || base::SameText(line, "SECURE");
  }
}

std::string TNetNetscapeCookie::CookieHeaderText() {
  return AppendNetscapeAttributes({});
}

std::string TNetNetscapeCookie::AppendNetscapeAttributes(std::string text) const {
  text = AppendCookieAttribute(CookieName, CookieValue, text);
  text = AppendCookieAttribute("path", CookiePath, text);
  // expires is written only for the Netscape flavour.
  if (CookieFlavour == ckNetscape) {
    text = AppendCookieAttribute("expires", CookieExpires, text);
  }
  text = AppendCookieAttribute("domain", CookieDomain, text);
  if (CookieSecure) {
    text = AppendCookieFlag("secure", text);
  }
  return text;
}

void TNetNetscapeCookie::Assign(TNetNetscapeCookie& source) {
  auto* rfc = dynamic_cast<TNetCookieRFC2109*>(&source);
  // Sources of other types, and the object itself, are ignored.
  if (rfc == nullptr || rfc == this) {
    return;
  }
  ParseCookieText(rfc->CookieHeaderText());
  // Copied after parsing, since parsing may have set the flavour to ckNetscape or skipped work on
  // unchanged text.
  CookieFlavour = rfc->CookieFlavour;
}

}  // namespace http
