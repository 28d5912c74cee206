// Feeds the input as a header date (RFC 1123, RFC 850 or asctime form) to
// ParseHttpDate and HttpDateToLocal, and formats every date read back.
//
// Expected: nothing is raised (an unreadable date gives 0); the zone is
// pinned to UTC so that the local time zone is always known. Findings: any
// error, a crash or sanitizer report, and a date read that cannot be
// formatted again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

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
  const http::TDateTime parsed = http::ParseHttpDate(rest);
  if (rest.size() > text.size()) {
    std::abort();
  }
  if (parsed != 0) {
    (void)http::FormatHttpDate(parsed, true);
  }
  const http::TDateTime local = http::HttpDateToLocal(text);
  if (local != 0) {
    (void)http::FormatHttpDate(local, false);
  }
  (void)http::ParseUtcOffset(text);
  return 0;
}
