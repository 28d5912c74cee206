// Feeds the input to TNetURI::SplitUri as a request target or URL, then
// URL-decodes its path and file as the request decoder does.
//
// Expected: nothing is raised; every text splits. Findings: any error, a
// crash or sanitizer report, and pieces that are not taken from the
// normalized text (the path, file, parameters and fragment of a relative
// target are parts of it and never longer than it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "http/TNetURI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  http::TNetURI uri;
  uri.SplitUri(text);
  if (uri.URI.size() != text.size()) {
    std::abort();
  }
  const std::size_t pieces = uri.Protocol.size() + uri.Host.size() + uri.Port.size() +
                             uri.Username.size() + uri.Password.size() + uri.File.size() +
                             uri.Params.size() + uri.Fragment.size();
  // The absolute form adds a leading "/" to the path; nothing else is added.
  if (pieces + uri.Path.size() > text.size() + 1) {
    std::abort();
  }
  (void)http::TNetURI::UrlDecode(uri.Path);
  (void)http::TNetURI::UrlDecode(uri.File);
  return 0;
}
