#include "http/HttpDates.h"

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "tests/support/TimeZone.h"

namespace {

using namespace http;
using testsupport::ScopedTimeZone;

constexpr double OneSecond = 1.0 / 86400.0;

base::TDateTime At(int year, int month, int day, int hour, int minute, int second) {
  return base::EncodeDate(year, month, day) + base::EncodeTime(hour, minute, second, 0);
}

const char* const SameInstantTexts[] = {
    "Sun, 06 Nov 1994 08:49:37 GMT",   // RFC 1123
    "Sunday, 06-Nov-94 08:49:37 GMT",  // RFC 850
    "Sun Nov  6 08:49:37 1994",        // asctime
    "06 Nov 1994 08:49:37 GMT",        // without a day name
};

TEST(HttpDates, TheThreeFormatsGiveTheSameInstant) {
  for (const char* zone : {testsupport::ZoneUtc, testsupport::ZoneOneHourEast}) {
    ScopedTimeZone pinned(zone);
    const int localHour = zone == testsupport::ZoneUtc ? 8 : 9;
    for (const char* text : SameInstantTexts) {
      EXPECT_NEAR(HttpDateToLocal(text), At(1994, 11, 6, localHour, 49, 37), OneSecond / 10)
          << zone << " / " << text;
    }
  }
}

TEST(HttpDates, ParseLeavesTheZoneAndReadsTwoDigitYears) {
  struct Case {
    const char* text;
    base::TDateTime expected;
    const char* zone;
  };
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", At(1994, 11, 6, 8, 49, 37), "GMT"},
      {"Thu, 06-Jan-05 10:00:00 +0100", At(2005, 1, 6, 10, 0, 0), "+0100"},
      {"Wed, 06-Feb-85 23:59:59 -0500", At(1985, 2, 6, 23, 59, 59), "-0500"},
      {"  7 Mar 2001  ", base::EncodeDate(2001, 3, 7), ""},
      {"", 0, ""},
      {"   ", 0, ""},
      {"Sun, 06 Foo 1994 08:49:37 GMT", 0, ""},  // unknown month
      {"Sun, 31 Feb 1994 08:49:37 GMT", 0, ""},  // no such day
      {"Sun, 06 Nov 1994 24:00:00 GMT", 0, ""},  // hour out of range
      {"Sun, 06 Nov 1994 08:61:00 GMT", 0, ""},  // minute out of range
      {"Sun", 0, ""},                            // day name alone
      {"-", 0, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_NEAR(ParseHttpDate(text), c.expected, OneSecond / 10) << c.text;
    EXPECT_EQ(text, c.zone) << c.text;
  }
}

TEST(HttpDates, ZoneOffsetsMoveTheInstant) {
  ScopedTimeZone pinned(testsupport::ZoneUtc);
  EXPECT_NEAR(HttpDateToLocal("Sun, 06 Nov 1994 08:49:37 +0100"), At(1994, 11, 6, 7, 49, 37),
              OneSecond / 10);
  EXPECT_NEAR(HttpDateToLocal("Sun, 06 Nov 1994 08:49:37 -0500"), At(1994, 11, 6, 13, 49, 37),
              OneSecond / 10);
  EXPECT_NEAR(HttpDateToLocal("Sun, 06 Nov 1994 08:49:37 UTC"), At(1994, 11, 6, 8, 49, 37),
              OneSecond / 10);
}

// A missing or unreadable date stays "not given" whatever the local zone.
TEST(HttpDates, UnreadableDateStaysNotGivenInAnyZone) {
  for (const char* zone :
       {testsupport::ZoneUtc, testsupport::ZoneOneHourEast, testsupport::ZoneFiveHoursWest}) {
    ScopedTimeZone pinned(zone);
    EXPECT_EQ(HttpDateToLocal(""), 0) << zone;
    EXPECT_EQ(HttpDateToLocal("Sun, 06 Foo 1994 08:49:37 GMT"), 0) << zone;
  }
}

// The offset written or applied is the one in force at the date itself, so a
// summer date formatted in winter still names the right instant.
TEST(HttpDates, OffsetsFollowDaylightSavingOfTheDate) {
  ScopedTimeZone pinned(testsupport::ZoneCentralEurope);
  EXPECT_EQ(FormatHttpDate(At(2026, 7, 1, 12, 0, 0), false), "Wed, 1 Jul 2026 12:00:00 +0200");
  EXPECT_EQ(FormatHttpDate(At(2026, 1, 1, 12, 0, 0), false), "Thu, 1 Jan 2026 12:00:00 +0100");
  EXPECT_NEAR(HttpDateToLocal("Wed, 01 Jul 2026 10:00:00 GMT"), At(2026, 7, 1, 12, 0, 0),
              OneSecond / 10);
  EXPECT_NEAR(HttpDateToLocal("Thu, 01 Jan 2026 10:00:00 GMT"), At(2026, 1, 1, 11, 0, 0),
              OneSecond / 10);
}

TEST(HttpDates, FormatWritesShortDayTwoDigitClockAndSignedOffset) {
  struct Case {
    const char* zone;
    base::TDateTime value;
    bool gmt;
    const char* expected;
  };
  const Case cases[] = {
      {testsupport::ZoneTwoHoursEast, At(2026, 12, 8, 3, 17, 0), false,
       "Tue, 8 Dec 2026 03:17:00 +0200"},
      {testsupport::ZoneFiveHoursWest, At(1994, 11, 6, 8, 9, 7), false,
       "Sun, 6 Nov 1994 08:09:07 -0500"},
      {testsupport::ZoneUtc, At(2000, 2, 29, 0, 0, 0), false, "Tue, 29 Feb 2000 00:00:00 +0000"},
      {testsupport::ZoneUtc, At(2000, 2, 29, 23, 59, 59), true, "Tue, 29 Feb 2000 23:59:59 GMT"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone pinned(c.zone);
    EXPECT_EQ(FormatHttpDate(c.value, c.gmt), c.expected) << c.zone;
  }
}

TEST(HttpDates, LocalUtcOffsetIsLocalMinusUtc) {
  {
    ScopedTimeZone pinned(testsupport::ZoneOneHourEast);
    EXPECT_NEAR(LocalUtcOffset(), 1.0 / 24, OneSecond / 10);
  }
  {
    ScopedTimeZone pinned("NPT-5:45");
    EXPECT_NEAR(LocalUtcOffset(), base::EncodeTime(5, 45, 0, 0), OneSecond / 10);
    EXPECT_EQ(FormatUtcOffset(LocalUtcOffset(), false), "+0545");
  }
}

TEST(HttpDates, ParseUtcOffsetNeedsSignAndFourDigits) {
  struct Case {
    const char* text;
    base::TDateTime expected;
  };
  const Case cases[] = {
      {"+0100", 1.0 / 24}, {"-0500", -5.0 / 24}, {" +0130 (CET)", 1.5 / 24},
      {"0100", 0},         {"GMT", 0},           {"+01", 0},
      {"+01x0", 0},        {"+2500", 0},         {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ParseUtcOffset(c.text), c.expected, OneSecond / 10) << c.text;
  }
}

TEST(HttpDates, NamesToNumbers) {
  EXPECT_EQ(DayNameToNumber("sun"), 1);
  EXPECT_EQ(DayNameToNumber("SAT"), 7);
  EXPECT_EQ(DayNameToNumber("Sunday"), 0);
  EXPECT_EQ(MonthNameToNumber("jan"), 1);
  EXPECT_EQ(MonthNameToNumber("Dec"), 12);
  EXPECT_EQ(MonthNameToNumber("Ja"), 0);
}

TEST(DateTime, EncodesDaysSince30December1899) {
  EXPECT_EQ(base::EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(base::EncodeDate(1970, 1, 1), base::UnixDateDelta);
  EXPECT_EQ(base::DayOfWeek(base::EncodeDate(1994, 11, 6)), 1);
  EXPECT_THROW(base::EncodeDate(2023, 2, 29), base::EConvertError);
  EXPECT_THROW(base::EncodeTime(0, 0, 60, 0), base::EConvertError);
  int h = 0, m = 0, s = 0, ms = 0;
  base::DecodeTime(At(2026, 1, 1, 23, 59, 59), h, m, s, ms);
  EXPECT_EQ(h * 10000 + m * 100 + s, 235959);
}

}  // namespace
