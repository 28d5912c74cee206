// Feeds the input as a header date (RFC 1123, RFC 850 or asctime form) to
// ParseHttpDate and HttpDateToLocal, and formats every date read back.
//
// Expected: nothing is raised (an unreadable date gives 0); the zone is
// pinned to UTC so that the local time zone is always known. Findings: any
// error, a crash or sanitizer report, and a date from 1901 on that does not
// read back as the same instant once formatted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/DateTime.h"
#include "fuzz/FuzzSupport.h"
#include "http/HttpDates.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  std::string rest = text;
  const base::TDateTime parsed = http::ParseHttpDate(rest);
  if (rest.size() > text.size()) {
    std::abort();
  }
  // A year of exactly 1900 is the reader's mark for the asctime order, where
  // the clock comes before the year, so a formatted date of that year loses
  // its clock when read back; from 1901 on a date reads back unchanged.
  static const base::TDateTime firstRoundTrip = base::EncodeDate(1901, 1, 1);
  if (parsed >= firstRoundTrip) {
    std::string again = http::FormatHttpDate(parsed, true);
    if (http::ParseHttpDate(again) != parsed) {
      std::fprintf(stderr, "%s reads back differently\n",
                   http::FormatHttpDate(parsed, true).c_str());
      std::abort();
    }
  } else if (parsed != 0) {
    (void)http::FormatHttpDate(parsed, true);
  }
  const base::TDateTime local = http::HttpDateToLocal(text);
  if (local != 0) {
    (void)http::FormatHttpDate(local, false);
  }
  (void)http::ParseUtcOffset(text);
  return 0;
}
