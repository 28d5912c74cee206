// Pins the process time zone (TZ) for one test and restores the previous one
// when the test ends; also the zones the tests pin.
//
// Threading: the zone is the process's: pin it on the test's thread while
// no other thread reads local times.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      Previous = old;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (Previous) {
      ::setenv("TZ", Previous->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> Previous;
};

// POSIX zone texts: the sign is west of UTC, so "EAST-1" is one hour east.
inline constexpr const char* ZoneUtc = "UTC0";
inline constexpr const char* ZoneOneHourEast = "EAST-1";
inline constexpr const char* ZoneTwoHoursEast = "EAST-2";
inline constexpr const char* ZoneFiveHoursWest = "WEST5";
// Central European time with its summer time rules.
inline constexpr const char* ZoneCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace testsupport
