// Feeds the input to TNetURI::UrlDecode as one URL-escaped text (a request
// path or a parameter piece).
//
// Expected: nothing is raised; every text decodes. Findings: any error, a
// crash or sanitizer report, and a result longer than the input (decoding
// only ever shortens or keeps the text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "http/TNetURI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  const std::string decoded = http::TNetURI::UrlDecode(text);
  if (decoded.size() > text.size()) {
    std::abort();
  }
  // A decoded text never holds NUL: an escape for 0 is dropped.
  if (decoded.find('\0') != std::string::npos && text.find('\0') == std::string::npos) {
    std::abort();
  }
  return 0;
}
