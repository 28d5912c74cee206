// Feeds the input as the head suite's descriptor file: it is written to a
// scratch file, read by ReadDescriptorLines (CR LF, lone CR, lone LF, NUL
// ends the text) and rewritten by RewriteDescriptor with the archive URL
// pointing at the bare archive name, as the request handler serves it.
//
// Expected: nothing is raised; the scratch file always exists and can be
// read. Findings: any error, a crash or sanitizer report, a line holding a
// line break, and a served text that still names another archive location
// or is not a sequence of CR LF ended lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/DescriptorText.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  auto& folder = fuzzsupport::ScratchFolder::Get();
  const std::string descriptor = folder.Write("served.jad", text);
  const std::vector<std::string> lines = app::ReadDescriptorLines(descriptor);
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos) {
      std::abort();
    }
  }
  const std::string served = app::RewriteDescriptor(lines, "/queue/folder/Suite.jar");
  // Every archive-location line now names the bare archive name only.
  const std::string upper = Upper(served);
  const std::string wanted = "MIDLET-JAR-URL: SUITE.JAR\r\n";
  for (std::size_t at = upper.find("MIDLET-JAR-URL:"); at != std::string::npos;
       at = upper.find("MIDLET-JAR-URL:", at + 1)) {
    if (upper.compare(at, wanted.size(), wanted) != 0) {
      std::abort();
    }
  }
  if (!served.empty() && served.compare(served.size() - 2, 2, "\r\n") != 0) {
    std::abort();
  }
  return 0;
}
