/*
 * Checks how a request is decoded from its target, header lines and body: path and query splitting
 * with URL decoding, text bodies joined into the parameter text, request-line splitting, cookies
 * from every Cookie line and Basic credentials. It also pins TNetURI's UrlDecode and how it splits
 * a URI into nine parts. A helper replays the server's order of steps (headers parsed, text body
 * taken, target decoded), so each table case goes through one fixed sequence and states every
 * field it expects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "http/HttpErrors.h"
#include "http/RequestDecoding.h"
#include "http/TNetURI.h"

namespace {

using namespace http;

// Decodes a request the way the server's connection cycle does: header
// lines, the body read into a text stream, then the target.
std::unique_ptr<TNetHTTPRequestInfo> Decode(const std::string& target, const std::string& headers,
                                            const std::string& body = "", bool parseParams = true) {
  auto request = std::make_unique<TNetHTTPRequestInfo>();
  request->HeaderLines.SetText(headers);
  // Headers are parsed before the body is taken because the Content-Type cases below change what
  // Params holds.
  request->ParseHeaders();
  // A text stream is the only body kind whose bytes become FormText; BodyInAnotherStreamIsNotText
  // shows that a memory stream and null leave it empty.
  base::TStringStream stream(body);
  TakeTextBody(*request, &stream);
  // Decoded last, as the connection cycle does. The table expects the body text first in
  // ParamText, so body "a=1" with query "b=2" gives "a=1\r\nb=2".
  DecodeRequestTarget(*request, target, "HTTP/1.1", parseParams);
  return request;
}

TEST(RequestDecoding, TargetsAndBodies) {
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    const char* target;
    std::string headers;
    const char* body;
    bool parseParams;
    const char* path;
    const char* query;
    const char* paramText;
    std::vector<std::string> params;
    const char* host;
  };
  // The expected columns pin behaviour a change could shift. Both "%20" and "+" decode to a blank
  // in the path. "/a%41" becomes "/aA", but "/a=%41" stays raw. "#c" survives in "/a/b#c" and is
  // dropped from "/a=1#c". Empty pairs from "&&" and a trailing "&" are kept as empty params. An
  // absolute target gives host "h" unless a Host header overrides it. Backslashes become slashes.
  // A Content-Type with a charset parameter leaves only the query "b=2" in Params.
  const Case cases[] = {
      {"/a%20b.jad", "", "", true, "/a b.jad", "", "", {}, ""},
      {"/a+b.jad", "", "", true, "/a b.jad", "", "", {}, ""},
      {"/x?y=1", "", "", true, "/x", "y=1", "y=1", {"y=1"}, ""},
      {"/x?a=1&&b=2&", "", "", true, "/x", "a=1&&b=2&", "a=1&&b=2&", {"a=1", "", "b=2", ""}, ""},
      {"/x?&a", "", "", true, "/x", "&a", "&a", {"", "a"}, ""},
      {"/x?a=%3D1&b=%26", "", "", true, "/x", "a=%3D1&b=%26", "a=%3D1&b=%26", {"a==1", "b=&"}, ""},
      {"/a=%41", "", "", true, "/a=%41", "", "", {}, ""},
      {"/a%41", "", "", true, "/aA", "", "", {}, ""},
      {"/a/b#c", "", "", true, "/a/b#c", "", "", {}, ""},
      {"/a=1#c", "", "", true, "/a=1", "", "", {}, ""},
      {"http://h:81/a/b.jad", "", "", true, "/a/b.jad", "", "", {}, "h"},
      {"http://h:81/a/b.jad", "Host: phone\r\n", "", true, "/a/b.jad", "", "", {}, "phone"},
      {"\\a\\b.jad", "", "", true, "/a/b.jad", "", "", {}, ""},
      {"*", "", "", true, "*", "", "", {}, ""},
      {"*?x=1", "", "", true, "*", "x=1", "x=1", {"x=1"}, ""},
      {"/f?b=2", form, "a=1", true, "/f", "b=2", "a=1\r\nb=2", {"a=1\r\nb=2"}, ""},
      {"/f?b=2",
       "Content-Type: Application/X-WWW-Form-Urlencoded\r\n",
       "a=1",
       true,
       "/f",
       "b=2",
       "a=1\r\nb=2",
       {"a=1\r\nb=2"},
       ""},
      {"/f?b=2",
       "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n",
       "a=1",
       true,
       "/f",
       "b=2",
       "a=1\r\nb=2",
       {"b=2"},
       ""},
      {"/f", form, "a=1&c=%41", true, "/f", "", "a=1&c=%41", {"a=1", "c=A"}, ""},
      {"/x?y=1", "", "z", false, "/x", "y=1", "z\r\ny=1", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto request = Decode(c.target, c.headers, c.body, c.parseParams);
    EXPECT_EQ(request->RequestPath, c.path);
    EXPECT_EQ(request->QueryText, c.query);
    EXPECT_EQ(request->ParamText, c.paramText);
    // FormText is the raw body in every case, with or without a form Content-Type and whether
    // params are parsed or not.
    EXPECT_EQ(request->FormText, c.body);
    EXPECT_EQ(request->Params.Strings(), c.params);
    EXPECT_EQ(request->Host, c.host);
    EXPECT_EQ(request->ProtocolVersion, "HTTP/1.1");
  }
}

TEST(RequestDecoding, BodyInAnotherStreamIsNotText) {
  TNetHTTPRequestInfo request;
  // A fresh request reports length -1 and no length given, so "absent" is distinct from a length
  // of 0.
  EXPECT_EQ(request.ContentLength(), -1);
  EXPECT_FALSE(request.ContentLengthGiven());
  base::TMemoryStream bytes("a=1");
  // Neither a non-text stream nor null copies anything into the request.
  TakeTextBody(request, &bytes);
  TakeTextBody(request, nullptr);
  EXPECT_EQ(request.FormText, "");
  EXPECT_EQ(request.ParamText, "");
}

TEST(TNetURI, UrlDecode) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  // Malformed escapes are dropped whole, with their "%": "%zz", "% 1", "%-1", a trailing "%", and
  // "%00" all vanish. A single hex digit still gives a byte ("%4" gives byte 4). In "%%41" the
  // pair "%4" is taken from "%41", leaving "1".
  const Case cases[] = {
      {"%41%2b+", "A+ "}, {"a%00b", "ab"}, {"a%zzb", "ab"},
      {"a% 1b", "ab"},    {"a%-1b", "ab"}, {"a%4", std::string("a\x04")},
      {"a%", "a"},        {"%e9", "\xe9"}, {"100%", "100"},
      {"%%41", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TNetURI::UrlDecode(c.text), c.decoded) << c.text;
  }
}

TEST(TNetURI, SplitUri) {
  struct Case {
    const char* uri;
    std::vector<std::string> parts;  // protocol, user, password, host, port, path, file,
                                     // params, fragment
  };
  // Path keeps its slashes and File takes the rest. A host with no path gets Path "/". ":p@"
  // without a user keeps neither user nor password. Without a protocol, "#" stays in File. Params
  // start at the first "?" or "=", so "a=/b" splits as "a" and "=/b".
  const Case cases[] = {
      {"http://u:p@h:81/d/f.jad?x=1#top",
       {"http", "u", "p", "h", "81", "/d/", "f.jad", "?x=1", "top"}},
      {"http://:p@h/f#top", {"http", "", "", "h", "", "/", "f", "", "top"}},
      {"http://u@h", {"http", "u", "", "h", "", "/", "", "", ""}},
      {"/d/f.jad?x=/y", {"", "", "", "", "", "/d/", "f.jad", "?x=/y", ""}},
      {"/d/f#top", {"", "", "", "", "", "/d/", "f#top", "", ""}},
      {"a=/b", {"", "", "", "", "", "", "a", "=/b", ""}},
      {"\\d\\f", {"", "", "", "", "", "/d/", "f", "", ""}},
  };
  for (const Case& c : cases) {
    const TNetURI uri(c.uri);
    const std::vector<std::string> parts = {uri.Protocol, uri.Username, uri.Password,
                                            uri.Host,     uri.Port,     uri.Path,
                                            uri.File,     uri.Params,   uri.Fragment};
    EXPECT_EQ(parts, c.parts) << c.uri;
  }
}

TEST(RequestDecoding, SplitRequestLine) {
  // The method is upper-cased. With three words, the target is everything between the first and
  // last blank, which is why "/a b" stays whole.
  const TNetRequestLine lower = SplitRequestLine("get /x HTTP/1.0");
  EXPECT_EQ(lower.Method, "GET");
  EXPECT_EQ(lower.Target, "/x");
  EXPECT_EQ(lower.Version, "HTTP/1.0");
  EXPECT_EQ(SplitRequestLine("GET /a b HTTP/1.1").Target, "/a b");
  // With only two words, the second becomes the version and the target stays empty; fewer than two
  // words throw.
  const TNetRequestLine noVersion = SplitRequestLine("GET /x");
  EXPECT_EQ(noVersion.Target, "");
  EXPECT_EQ(noVersion.Version, "/x");
  for (const char* line : {"GET", ""}) {
    EXPECT_THROW(SplitRequestLine(line), ENetHTTPErrorParsingCommand) << line;
  }
}

TEST(RequestDecoding, CookiesFromEveryCookieLine) {
  // The header name matches in any case and both Cookie lines are merged. A blank after a value is
  // kept ("1 "), ";;" yields a nameless empty cookie, and a trailing ";" adds none, giving the
  // count of 5.
  auto request = Decode("/", "Cookie: a=1 ; b=2\r\nHost: phone\r\ncookie: c=3;;d=4;\r\n");
  const TNetServerCookies& cookies = request->RequestCookies;
  ASSERT_EQ(cookies.Count(), 5);
  const std::pair<std::string, std::string> expected[] = {
      {"a", "1 "}, {"b", "2"}, {"c", "3"}, {"", ""}, {"d", "4"}};
  for (int i = 0; i < cookies.Count(); ++i) {
    EXPECT_EQ(cookies.CookieAt(i).CookieName, expected[i].first) << i;
    EXPECT_EQ(cookies.CookieAt(i).CookieValue, expected[i].second) << i;
  }
}

TEST(RequestDecoding, BasicCredentials) {
  struct Case {
    const char* header;
    bool present;
    const char* user;
    const char* password;
  };
  // The scheme is case-insensitive. "Basic" with no token still counts as present, with empty
  // credentials. The password is everything after the first ":", so "p:q" keeps its colon.
  const Case cases[] = {
      {"", false, "", ""},
      {"Authorization: Basic\r\n", true, "", ""},
      {"Authorization: Basic dXNlcg==\r\n", true, "user", ""},
      {"authorization: basic dTpwOnE=\r\n", true, "u", "p:q"},
  };
  for (const Case& c : cases) {
    auto request = Decode("/", c.header);
    EXPECT_EQ(request->AuthPresent, c.present) << c.header;
    EXPECT_EQ(request->AuthUser, c.user) << c.header;
    EXPECT_EQ(request->AuthPassword, c.password) << c.header;
  }
}

TEST(RequestDecoding, OtherSchemesAndBadBase64Raise) {
  try {
    // Any scheme other than Basic raises the specific error. The error is also an
    // ENetHTTPServerError, so handlers catching the base class still see it.
    Decode("/", "Authorization: Digest username=\"u\"\r\n");
    FAIL() << "no error";
  } catch (const ENetHTTPUnsupportedAuthorisationScheme& error) {
    EXPECT_STREQ(error.what(), "Unsupported authorization scheme.");
    EXPECT_NE(dynamic_cast<const ENetHTTPServerError*>(&error), nullptr);
  }
  // Undecodable Basic data surfaces as a plain net::ENetException rather than an HTTP error.
  EXPECT_THROW(Decode("/", "Authorization: Basic abcde\r\n"), net::ENetException);
}

}  // namespace
