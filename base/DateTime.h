// The system's date-time value: a double counting days since 30 December 1899
// 00:00, the fraction being the time of day, in local time; 0 means "not
// given". Encoding, decoding, the day of the week, the current local time, and
// the link to Unix time for time-zone look-ups.
//
// Encoding raises EConvertError for fields out of range ("Invalid
// argument to date encode", "Invalid argument to time encode").
//
// Threading: stateless; any thread may call any function. Now() reads the
// process time zone (TZ), which must not change while other threads run.
#pragma once

#include <cstdint>
#include <ctime>

namespace base {

using TDateTime = double;

// Days from 30 December 1899 to 1 January 1970.
inline constexpr double UnixDateDelta = 25569.0;
inline constexpr std::int64_t MSecsPerDay = 86400000;

// The day count of a date (years 1 to 9999).
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// The day fraction of a time of day (hours 0-23, minutes and seconds 0-59,
// milliseconds 0-999).
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// The current local date and time.
TDateTime Now();

// A date-time read as if its clock were UTC, as Unix seconds, and back.
std::int64_t DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(std::int64_t seconds);

}  // namespace base
