// Feeds the input to TNetHTTPRequestInfo::DecodeParams as a query or form
// body ("a=1&b=%20x").
//
// Expected: nothing is raised. Findings: any error, a crash or sanitizer
// report, and more parameters than "&"-separated pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "http/TNetHTTPRequestInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  http::TNetHTTPRequestInfo request;
  request.DecodeParams(text);
  const auto ampersands = std::count(text.begin(), text.end(), '&');
  if (request.Params.Count() > ampersands + 1) {
    std::abort();
  }
  return 0;
}
