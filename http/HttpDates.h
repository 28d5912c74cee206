// Date texts of HTTP headers: formatting a local date-time with its numeric
// zone offset, and parsing the RFC 1123, RFC 850 and asctime forms back into
// local time.
//
// An offset is a signed day fraction: local time minus UTC (places east of
// UTC positive). Offsets come from the C library's zone data (TZ and the
// zone files), daylight saving included.
//
// Parsing never raises: an unreadable date gives 0. Formatting and
// HttpDateToLocal raise ENetFailedToRetreiveTimeZoneInfo only when the C
// library cannot give the local time zone.
//
// Threading: stateless; safe on any thread as long as nobody changes the
// process time zone (TZ) at the same time.
#pragma once

#include <string>

#include "base/DateTime.h"

namespace http {

// "Tue, 8 Dec 2026 03:17:00 +0200": day name, day without leading zero, month
// name, year, two-digit clock, and the local offset in force at that date.
std::string FormatHttpDate(base::TDateTime value, bool gmt);

// "+hhmm" or "-hhmm"; "GMT" when the offset is exactly 0 and gmt is set.
std::string FormatUtcOffset(base::TDateTime offset, bool gmt);

// The current offset of local time from UTC.
base::TDateTime LocalUtcOffset();

// The offset of local time from UTC in force at a local date-time (falls
// back to the current offset for dates the C library cannot place).
base::TDateTime LocalUtcOffsetAt(base::TDateTime localValue);

// Parses the date and time at the start of text; leaves in text what follows
// the time (normally the zone). 0 when the text is empty or unreadable.
base::TDateTime ParseHttpDate(std::string& text);

// The offset of a "+hhmm" or "-hhmm" text; 0 for anything else.
base::TDateTime ParseUtcOffset(const std::string& text);

// A header date converted to local time; 0 when the text holds no readable
// date.
base::TDateTime HttpDateToLocal(const std::string& text);

// 1 (Sunday) to 7 for "Sun" ... "Sat" in any case; 0 otherwise.
int DayNameToNumber(const std::string& name);
// 1 to 12 for "Jan" ... "Dec" in any case; 0 otherwise.
int MonthNameToNumber(const std::string& name);

}  // namespace http
