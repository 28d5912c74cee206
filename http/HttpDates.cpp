/*
 * Converts between TDateTime values and HTTP date texts. ParseHttpDate trims the text, skips an
 * optional day name, and reads day and month in either order (split by "-" or a blank), then a
 * year and a clock. It leaves the unread rest, the zone, in the text. HttpDateToLocal uses that
 * rest with ParseUtcOffset to reach UTC, then adds the local offset. FormatHttpDate writes day
 * name, date, clock and zone, taking the zone from the C library's tm_gmtoff at that value; 0
 * marks an unreadable date.
 */
#include "http/HttpDates.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/TextHelpers.h"
#include "http/HttpErrors.h"

namespace http {

namespace {

const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The offset as a day fraction from the C library's seconds east of UTC.
base::TDateTime OffsetFromGmtOff(long gmtoff) {
  // tm_gmtoff counts seconds east of UTC: +3600 gives a bias of -60 minutes and a positive 1:00
  // offset.
  const long bias = -gmtoff / 60;  // minutes, UTC minus local
  const long minutes = std::labs(bias);
  base::TDateTime offset =
      base::EncodeTime(static_cast<int>(minutes / 60), static_cast<int>(minutes % 60), 0, 0);
  // A positive bias means west of UTC: -18000 gives a bias of 300 and an offset of -5:00.
  return bias > 0 ? -offset : offset;
}

// The local offset at a Unix instant.
base::TDateTime OffsetAtInstant(std::time_t instant) {
  tm local{};
  if (localtime_r(&instant, &local) == nullptr) {
    throw ENetFailedToRetreiveTimeZoneInfo();
  }
  return OffsetFromGmtOff(local.tm_gmtoff);
}

// Reads a day ("1" when not a number) or a month name up to the separator,
// removes it and trims the start of the rest.
int ReadDay(std::string& text, const std::string& separator) {
  int day = base::StrToIntDef(base::Fetch(text, separator), 1);
  text = base::TrimLeft(text);
  return day;
}

int ReadMonth(std::string& text, const std::string& separator) {
  int month = MonthNameToNumber(base::Fetch(text, separator));
  text = base::TrimLeft(text);
  return month;
}

// "-" when the text has a "-" after its first character and before its first
// blank; a blank otherwise.
std::string DateSeparator(const std::string& text) {
  const std::size_t dash = text.find('-');
  const std::size_t blank = text.find(' ');
  // "06-Nov-94 08:49:37" has its dash at 2, before the blank at 9, so it gives "-"; "Nov  6
  // 08:49:37 1994" has no dash and gives a blank.
  return dash != std::string::npos && dash >= 1 && blank != std::string::npos && dash < blank ? "-"
                                                                                              : " ";
}

int ExpandYear(int year) {
  // Two-digit years: 79 becomes 2079 and 80 becomes 1980; three or more digits stay as they are.
  if (year < 80) {
    return year + 2000;
  }
  if (year <= 99) {
    return year + 1900;
  }
  return year;
}

// The date and time of a trimmed, non-empty text; raises base::EConvertError
// for a date or time out of range.
base::TDateTime ParseTrimmedDate(std::string& text) {
  // Only the first three letters are compared, and everything up to the first blank is dropped, so
  // both "Sun," and "Sunday," go.
  if (DayNameToNumber(text.substr(0, 3)) > 0) {
    base::Fetch(text, " ");
    text = base::TrimLeft(text);
  }
  const std::string separator = DateSeparator(text);
  std::string firstPiece = text.substr(0, text.find(separator));
  int day = 0;
  int month = 0;
  // A month first is the asctime order ("Nov  6 ..."); otherwise the day comes first ("6 Nov 1994"
  // or "06-Nov-94").
  if (MonthNameToNumber(firstPiece) > 0) {
    month = ReadMonth(text, separator);
    day = ReadDay(text, separator);
  } else {
    day = ReadDay(text, separator);
    month = ReadMonth(text, separator);
  }
  std::string yearPiece = base::Fetch(text, " ");
  int year = base::StrToIntDef(yearPiece, 1900);
  // In asctime order the rest is "08:49:37 1994": the clock piece is not a number and gives the
  // default 1900, so the year is read from what follows and the clock goes back into the text.
  if (year == 1900) {
    // asctime order: the clock comes before the year.
    year = base::StrToIntDef(text, 1900);
    text = yearPiece;
  }
  base::TDateTime result = base::EncodeDate(ExpandYear(year), month, day);
  // The clock is read only when a colon is left; a part that is not a number reads as 0.
  if (text.find(':') != std::string::npos) {
    std::string clock = base::Fetch(text, " ");
    const int hours = base::StrToIntDef(base::Fetch(clock, ":"), 0);
    const int minutes = base::StrToIntDef(base::Fetch(clock, ":"), 0);
    const int seconds = base::StrToIntDef(base::Fetch(clock, " "), 0);
    result += base::EncodeTime(hours, minutes, seconds, 0);
  }
  // What is left is the zone, such as "GMT" or "+0200".
  text = base::TrimLeft(text);
  return result;
}

}  // namespace

std::string FormatHttpDate(base::TDateTime value, bool gmt) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  base::DecodeDate(value, year, month, day);
  base::DecodeTime(value, hour, minute, second, msec);
  char text[80];
  // The 1-based day of week and month index the name tables from zero.
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %s",
                DayNames[base::DayOfWeek(value) - 1], day, MonthNames[month - 1], year, hour,
                minute, second, FormatUtcOffset(LocalUtcOffsetAt(value), gmt).c_str());
  return text;
}

std::string FormatUtcOffset(base::TDateTime offset, bool gmt) {
  if (offset == 0 && gmt) {
    return "GMT";
  }
  int hour = 0, minute = 0, second = 0, msec = 0;
  base::DecodeTime(offset < 0 ? -offset : offset, hour, minute, second, msec);
  char text[16];
  // Seconds are dropped: -5:30 gives "-0530".
  std::snprintf(text, sizeof text, "%c%02d%02d", offset < 0 ? '-' : '+', hour, minute);
  return text;
}

base::TDateTime LocalUtcOffset() {
  return OffsetAtInstant(std::time(nullptr));
}

base::TDateTime LocalUtcOffsetAt(base::TDateTime localValue) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  base::DecodeDate(localValue, year, month, day);
  base::DecodeTime(localValue, hour, minute, second, msec);
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies at that local time, so tm_gmtoff fits
  // the season.
  local.tm_isdst = -1;
  errno = 0;
  // -1 is also a valid instant, one second before 1970, so it counts as a failure only when errno
  // is set; the current offset is used then.
  if (std::mktime(&local) == static_cast<std::time_t>(-1) && errno != 0) {
    return LocalUtcOffset();
  }
  return OffsetFromGmtOff(local.tm_gmtoff);
}

base::TDateTime ParseHttpDate(std::string& text) {
  text = base::Trim(text);
  if (text.empty()) {
    return 0;
  }
  try {
    return ParseTrimmedDate(text);
  } catch (const base::EConvertError&) {
    // Clearing the text leaves no zone for HttpDateToLocal to read.
    text.clear();
    return 0;
  }
}

base::TDateTime ParseUtcOffset(const std::string& text) {
  // Only five characters count: "+0230" gives 2:30, while "GMT" or "+2" gives 0.
  const std::string zone = base::Trim(text).substr(0, 5);
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) {
    return 0;
  }
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  if (zone.size() < 5 || !base::TryStrToInt(zone.substr(1, 2), hours) ||
      !base::TryStrToInt(zone.substr(3, 2), minutes) || hours < 0 || minutes < 0 || hours > 23 ||
      minutes > 59) {
    return 0;
  }
  const base::TDateTime offset = base::EncodeTime(hours, minutes, 0, 0);
  return zone[0] == '-' ? -offset : offset;
}

base::TDateTime HttpDateToLocal(const std::string& text) {
  std::string zone = text;
  const base::TDateTime parsed = ParseHttpDate(zone);
  if (parsed == 0) {
    return 0;
  }
  // A zone of four characters or fewer, such as "GMT", is taken as UTC.
  const base::TDateTime utc = parsed - (zone.size() > 4 ? ParseUtcOffset(zone) : 0);
  // The local offset is taken at the UTC instant itself, so a date on the other side of a
  // daylight-saving change gets its own offset.
  return utc + OffsetAtInstant(base::DateTimeToUnix(utc));
}

int DayNameToNumber(const std::string& name) {
  const std::string upper = base::UpperCase(name);
  for (int i = 0; i < 7; ++i) {
    if (upper == base::UpperCase(DayNames[i])) {
      return i + 1;
    }
  }
  return 0;
}

int MonthNameToNumber(const std::string& name) {
  const std::string upper = base::UpperCase(name);
  for (int i = 0; i < 12; ++i) {
    if (upper == base::UpperCase(MonthNames[i])) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace http
