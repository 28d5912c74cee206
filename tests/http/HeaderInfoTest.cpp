#include <gtest/gtest.h>

#include <vector>

#include "base/Exception.h"
#include "http/HttpDates.h"
#include "http/TNetRequestHeaderInfo.h"
#include "http/TNetResponseHeaderInfo.h"
#include "tests/support/TimeZone.h"

namespace {

using namespace http;
using testsupport::ScopedTimeZone;

constexpr double OneSecond = 1.0 / 86400.0;

std::vector<std::string> Names(const TNetHeaderList& lines) {
  std::vector<std::string> names;
  for (int i = 0; i < lines.Count(); ++i) {
    names.push_back(lines.HeaderNameAt(i));
  }
  return names;
}

TEST(TNetRequestHeaderInfo, AbsentHeadersOverwriteDefaults) {
  TNetRequestHeaderInfo request;
  EXPECT_EQ(request.ContentType, "text/html");
  EXPECT_EQ(request.Accept, "text/html, */*");
  request.HeaderLines.SetText("Host: phone\r\nUser-Agent: MIDP\r\n");
  request.ParseHeaders();
  EXPECT_EQ(request.ContentType, "");
  EXPECT_EQ(request.Accept, "");
  EXPECT_EQ(request.Host, "phone");
  EXPECT_EQ(request.UserAgent, "MIDP");
  EXPECT_EQ(request.Date, 0);
  EXPECT_EQ(request.Expires, 0);
}

TEST(TNetRequestHeaderInfo, ContentLengthAndRange) {
  struct Case {
    const char* headers;
    std::int32_t length;
    bool given;
    std::uint32_t start;
    std::uint32_t end;
  };
  const Case cases[] = {
      {"Content-Length:  42 \r\n", 42, true, 0, 0},
      {"Content-Length: 0\r\n", 0, true, 0, 0},
      {"Content-Length: forty\r\n", -1, false, 0, 0},
      {"Content-Length: 99999999999\r\n", -1, false, 0, 0},
      {"Range: bytes=100-\r\n", -1, false, 100, 0},
      {"Range: bytes=0-499\r\n", -1, false, 0, 499},
      {"Range: bytes=-500\r\n", -1, false, 0, 500},
      {"Range: bytes=a-b\r\n", -1, false, 0, 0},
  };
  for (const Case& c : cases) {
    TNetRequestHeaderInfo request;
    request.HeaderLines.SetText(c.headers);
    request.ParseHeaders();
    EXPECT_EQ(request.ContentLength(), c.length) << c.headers;
    EXPECT_EQ(request.ContentLengthGiven(), c.given) << c.headers;
    EXPECT_EQ(request.ContentRangeStart, c.start) << c.headers;
    EXPECT_EQ(request.ContentRangeEnd, c.end) << c.headers;
  }
}

TEST(TNetEntityHeaderInfo, ExpiresIsSecondsFromNowOrADate) {
  ScopedTimeZone pinned(testsupport::ZoneUtc);
  struct Case {
    const char* value;
    double fromNow;  // days from now; ignored when date is set
    base::TDateTime date;
  };
  const Case cases[] = {
      {"3600", 1.0 / 24, 0},
      {"0", 0, 0},
      {"172800", 2.0, 0},  // two days: more than one day of seconds is fine
      {"Sun, 06 Nov 1994 08:49:37 GMT", 0,
       base::EncodeDate(1994, 11, 6) + base::EncodeTime(8, 49, 37, 0)},
      {"-1", 0, 0},
  };
  for (const Case& c : cases) {
    TNetEntityHeaderInfo entity;
    entity.HeaderLines.SetHeaderValue("Expires", c.value);
    const base::TDateTime before = base::Now();
    entity.ParseHeaders();
    const base::TDateTime after = base::Now();
    if (c.date != 0 || std::string(c.value) == "-1") {
      EXPECT_NEAR(entity.Expires, c.date, OneSecond / 10) << c.value;
    } else {
      EXPECT_GE(entity.Expires, before + c.fromNow - OneSecond / 100) << c.value;
      EXPECT_LE(entity.Expires, after + c.fromNow + OneSecond / 100) << c.value;
    }
  }
}

TEST(TNetResponseHeaderInfo, ParsesContentRangeStrictlyAndCollectsChallenges) {
  TNetResponseHeaderInfo response;
  response.HeaderLines.SetText(
      "Content-Range: bytes 100-499/1234\r\nWWW-Authenticate: Basic realm=\"a\"\r\n"
      "Server: far\r\nwww-authenticate: Other\r\n");
  response.ParseHeaders();
  EXPECT_EQ(response.ContentRangeStart, 100u);
  EXPECT_EQ(response.ContentRangeEnd, 499u);
  EXPECT_EQ(response.Server, "far");
  EXPECT_EQ(response.WWWAuthenticate.Strings(),
            (std::vector<std::string>{"Basic realm=\"a\"", "Other"}));
  response.HeaderLines.SetText("Content-Range: bytes */1234\r\n");
  EXPECT_THROW(response.ParseHeaders(), base::EConvertError);
}

TEST(TNetEntityHeaderInfo, BuildsFieldsInFixedOrderThenCustomLines) {
  ScopedTimeZone pinned(testsupport::ZoneUtc);
  TNetResponseHeaderInfo response;
  response.Pragma = "no-cache";
  response.Date = base::EncodeDate(2026, 12, 8) + base::EncodeTime(3, 17, 0, 0);
  response.CacheControl = "private";
  response.SetContentLength(12);
  response.ContentType = "text/plain";
  response.ContentLanguage = "en";
  response.Connection = "close";
  response.SetCustomHeaders(base::TStringList{"X-Custom: 1"});
  response.BuildHeaders();
  const std::vector<std::string> expected{"CONNECTION",     "CONTENT-LANGUAGE", "CONTENT-TYPE",
                                          "CONTENT-LENGTH", "CACHE-CONTROL",    "DATE",
                                          "PRAGMA",         "X-CUSTOM"};
  EXPECT_EQ(Names(response.HeaderLines), expected);
  EXPECT_EQ(response.HeaderLines.HeaderValue("Date"), "Tue, 8 Dec 2026 03:17:00 +0000");
  const std::vector<std::string> first = response.HeaderLines.Strings();
  response.BuildHeaders();
  EXPECT_EQ(response.HeaderLines.Strings(), first);
}

TEST(TNetRequestHeaderInfo, BuildsRequestLinesAndBasicAuthorization) {
  TNetRequestHeaderInfo request;
  request.ContentType.clear();
  request.Host = "phone";
  request.ContentRangeStart = 100;
  request.Username = "Aladdin";
  request.Password = "open sesame";
  request.BasicAuthentication = true;
  request.BuildHeaders();
  EXPECT_EQ(request.HeaderLines.Strings(),
            (std::vector<std::string>{"Host: phone", "Accept: text/html, */*",
                                      "User-Agent: Mozilla/3.0 (compatible; Net Library)",
                                      "Range: bytes=100-",
                                      "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}));
  ASSERT_NE(request.AuthHandler, nullptr);
  request.ContentRangeEnd = 499;
  request.BuildHeaders();
  EXPECT_EQ(request.HeaderLines.HeaderValue("Range"), "bytes=100-499");
}

TEST(TNetEntityHeaderInfo, ResetKeepsTheLengthFlagCacheControlAndCustomLines) {
  TNetRequestHeaderInfo request;
  request.SetContentLength(5);
  request.CacheControl = "no-store";
  request.CustomHeaders.Add("X: 1");
  request.Accept = "*/*";
  request.ContentType = "text/plain";
  request.ResetFields();
  EXPECT_EQ(request.ContentLength(), -1);
  EXPECT_TRUE(request.ContentLengthGiven());
  EXPECT_EQ(request.CacheControl, "no-store");
  EXPECT_EQ(request.CustomHeaders.Count(), 1);
  EXPECT_EQ(request.Accept, "text/html, */*");
  EXPECT_EQ(request.ContentType, "text/html");
}

TEST(TNetEntityHeaderInfo, CopyToCopiesTheDocumentedFields) {
  TNetRequestHeaderInfo source;
  source.ContentType = "text/plain";
  source.SetContentLength(7);
  source.Connection = "close";
  source.HeaderLines.Add("A: b");
  source.Accept = "*/*";
  source.Username = "u";

  TNetResponseHeaderInfo entityCopy;
  source.CopyTo(entityCopy);
  EXPECT_EQ(entityCopy.ContentType, "text/plain");
  EXPECT_EQ(entityCopy.ContentLength(), 7);
  EXPECT_EQ(entityCopy.HeaderLines.Count(), 1);
  EXPECT_EQ(entityCopy.Connection, "");

  TNetRequestHeaderInfo requestCopy;
  source.CopyTo(requestCopy);
  EXPECT_EQ(requestCopy.Accept, "*/*");
  EXPECT_EQ(requestCopy.Username, "u");
  EXPECT_EQ(requestCopy.ContentType, "text/html");  // request fields only
}

}  // namespace
