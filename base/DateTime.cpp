/*
 * Converts between calendar fields and the day-count TDateTime. Dates go through a day count since
 * 1 January 1970, shifted by UnixDateDelta, and times are a fraction of MSecsPerDay. Every decoder
 * first passes the value through SplitValue, so the date, time and weekday of one value agree on
 * the same rounding to the millisecond.
 */
#include "base/DateTime.h"

#include <cmath>
#include <cstdlib>

#include "base/Exception.h"

namespace base {

namespace {

// Days since 1 January 1970 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so February, with its leap day, ends the year and the
  // day-of-year formula needs no leap test. Worked: 1 January 1970 gives y 1969, era 4, yoe 369,
  // doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years, so each era is a whole 400-year block and yoe stays
  // non-negative.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: day 0 gives 1970-01-01, and adding a year for January and February
// undoes the March-based count.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Whole days and milliseconds of the day, rounded to the millisecond. The
// day part of a negative value counts towards zero; its time part is the
// absolute fraction, as the encoding defines it.
void SplitValue(TDateTime value, std::int64_t& days, std::int64_t& msecs) {
  // Rounding first lets a value within half a millisecond of midnight become the next whole day
  // with msecs 0. Worked: -1.25 gives total -108000000, days -1 (truncated) and msecs 21600000,
  // that is 06:00.
  const auto total = static_cast<std::int64_t>(std::llround(value * MSecsPerDay));
  days = total / MSecsPerDay;
  msecs = std::llabs(total) % MSecsPerDay;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  // Example: 1 January 1970 is day 0 of the Unix count, so the value is 25569.
  value = static_cast<double>(
              DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
          UnixDateDelta;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value)) {
    throw EConvertError("Invalid argument to date encode");
  }
  return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    throw EConvertError("Invalid argument to time encode");
  }
  // Worked: 12:00:00.000 is 43200000 ms, half of MSecsPerDay, so 0.5.
  const std::int64_t msecs = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<double>(msecs) / static_cast<double>(MSecsPerDay);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  SplitValue(value, days, msecs);
  // The time part is dropped; only the rounded day count is used.
  CivilFromDays(days - static_cast<std::int64_t>(UnixDateDelta), year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  SplitValue(value, days, msecs);
  millisecond = static_cast<int>(msecs % 1000);
  second = static_cast<int>(msecs / 1000 % 60);
  minute = static_cast<int>(msecs / 60000 % 60);
  hour = static_cast<int>(msecs / 3600000);
}

int DayOfWeek(TDateTime value) {
  std::int64_t days = 0;
  std::int64_t msecs = 0;
  // The outer + 7 and the second % 7 keep the result in 0..6 when the day count is negative, where
  // C++ % is negative: day -1 gives 5, so 6, Friday.
  SplitValue(value, days, msecs);
  // Day 0, 30 December 1899, was a Saturday.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm_sec can be 60 in a leap second, which EncodeTime rejects, so it is held at 59. Date, time
  // and milliseconds all come from the one clock reading.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                    static_cast<int>(now.tv_nsec / 1000000));
}

std::int64_t DateTimeToUnix(TDateTime value) {
  // Rounds to whole seconds. Example: 25569.5 gives 43200.
  return std::llround((value - UnixDateDelta) * 86400.0);
}

TDateTime UnixToDateTime(std::int64_t seconds) {
  return static_cast<double>(seconds) / 86400.0 + UnixDateDelta;
}

}  // namespace base
