#include "http/HttpDates.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "http/HttpErrors.h"
#include "http/TextHelpers.h"

namespace http {

namespace {

const char* const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The offset as a day fraction from the C library's seconds east of UTC.
TDateTime OffsetFromGmtOff(long gmtoff) {
  const long bias = -gmtoff / 60;  // minutes, UTC minus local
  const long minutes = std::labs(bias);
  TDateTime offset =
      EncodeTime(static_cast<int>(minutes / 60), static_cast<int>(minutes % 60), 0, 0);
  return bias > 0 ? -offset : offset;
}

// The local offset at a Unix instant.
TDateTime OffsetAtInstant(std::time_t instant) {
  tm local{};
  if (localtime_r(&instant, &local) == nullptr) {
    throw ENetFailedToRetreiveTimeZoneInfo();
  }
  return OffsetFromGmtOff(local.tm_gmtoff);
}

// Reads a day ("1" when not a number) or a month name up to the separator,
// removes it and trims the start of the rest.
int ReadDay(std::string& text, const std::string& separator) {
  int day = StrToIntDef(Fetch(text, separator), 1);
  text = TrimLeft(text);
  return day;
}

int ReadMonth(std::string& text, const std::string& separator) {
  int month = MonthNameToNumber(Fetch(text, separator));
  text = TrimLeft(text);
  return month;
}

// "-" when the text has a "-" after its first character and before its first
// blank; a blank otherwise.
std::string DateSeparator(const std::string& text) {
  const std::size_t dash = text.find('-');
  const std::size_t blank = text.find(' ');
  return dash != std::string::npos && dash >= 1 && blank != std::string::npos && dash < blank ? "-"
                                                                                              : " ";
}

int ExpandYear(int year) {
  if (year < 80) {
    return year + 2000;
  }
  if (year <= 99) {
    return year + 1900;
  }
  return year;
}

// The date and time of a trimmed, non-empty text; raises net::EConvertError
// for a date or time out of range.
TDateTime ParseTrimmedDate(std::string& text) {
  if (DayNameToNumber(text.substr(0, 3)) > 0) {
    Fetch(text, " ");
    text = TrimLeft(text);
  }
  const std::string separator = DateSeparator(text);
  std::string firstPiece = text.substr(0, text.find(separator));
  int day = 0;
  int month = 0;
  if (MonthNameToNumber(firstPiece) > 0) {
    month = ReadMonth(text, separator);
    day = ReadDay(text, separator);
  } else {
    day = ReadDay(text, separator);
    month = ReadMonth(text, separator);
  }
  std::string yearPiece = Fetch(text, " ");
  int year = StrToIntDef(yearPiece, 1900);
  if (year == 1900) {
    // asctime order: the clock comes before the year.
    year = StrToIntDef(text, 1900);
    text = yearPiece;
  }
  TDateTime result = EncodeDate(ExpandYear(year), month, day);
  if (text.find(':') != std::string::npos) {
    std::string clock = Fetch(text, " ");
    const int hours = StrToIntDef(Fetch(clock, ":"), 0);
    const int minutes = StrToIntDef(Fetch(clock, ":"), 0);
    const int seconds = StrToIntDef(Fetch(clock, " "), 0);
    result += EncodeTime(hours, minutes, seconds, 0);
  }
  text = TrimLeft(text);
  return result;
}

}  // namespace

std::string FormatHttpDate(TDateTime value, bool gmt) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  char text[80];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %s", DayNames[DayOfWeek(value) - 1],
                day, MonthNames[month - 1], year, hour, minute, second,
                FormatUtcOffset(LocalUtcOffsetAt(value), gmt).c_str());
  return text;
}

std::string FormatUtcOffset(TDateTime offset, bool gmt) {
  if (offset == 0 && gmt) {
    return "GMT";
  }
  int hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(offset < 0 ? -offset : offset, hour, minute, second, msec);
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d%02d", offset < 0 ? '-' : '+', hour, minute);
  return text;
}

TDateTime LocalUtcOffset() {
  return OffsetAtInstant(std::time(nullptr));
}

TDateTime LocalUtcOffsetAt(TDateTime localValue) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(localValue, year, month, day);
  DecodeTime(localValue, hour, minute, second, msec);
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  errno = 0;
  if (std::mktime(&local) == static_cast<std::time_t>(-1) && errno != 0) {
    return LocalUtcOffset();
  }
  return OffsetFromGmtOff(local.tm_gmtoff);
}

TDateTime ParseHttpDate(std::string& text) {
  text = Trim(text);
  if (text.empty()) {
    return 0;
  }
  try {
    return ParseTrimmedDate(text);
  } catch (const net::EConvertError&) {
    text.clear();
    return 0;
  }
}

TDateTime ParseUtcOffset(const std::string& text) {
  const std::string zone = Trim(text).substr(0, 5);
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) {
    return 0;
  }
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  if (zone.size() < 5 || !TryStrToInt(zone.substr(1, 2), hours) ||
      !TryStrToInt(zone.substr(3, 2), minutes) || hours < 0 || minutes < 0 || hours > 23 ||
      minutes > 59) {
    return 0;
  }
  const TDateTime offset = EncodeTime(hours, minutes, 0, 0);
  return zone[0] == '-' ? -offset : offset;
}

TDateTime HttpDateToLocal(const std::string& text) {
  std::string zone = text;
  const TDateTime parsed = ParseHttpDate(zone);
  if (parsed == 0) {
    return 0;
  }
  const TDateTime utc = parsed - (zone.size() > 4 ? ParseUtcOffset(zone) : 0);
  return utc + OffsetAtInstant(DateTimeToUnix(utc));
}

int DayNameToNumber(const std::string& name) {
  const std::string upper = UpperCase(name);
  for (int i = 0; i < 7; ++i) {
    if (upper == UpperCase(DayNames[i])) {
      return i + 1;
    }
  }
  return 0;
}

int MonthNameToNumber(const std::string& name) {
  const std::string upper = UpperCase(name);
  for (int i = 0; i < 12; ++i) {
    if (upper == UpperCase(MonthNames[i])) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace http
