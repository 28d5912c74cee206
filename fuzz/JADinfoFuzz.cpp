// Feeds the input as a descriptor file: it is written to a scratch file and
// read by ReadJADinfo (through TextFileReader's line rules: CR LF, LF, lone
// CR, Ctrl-Z), then read again line by line with TextFileReader alone.
//
// Expected: nothing is raised; the scratch file always exists and can be
// read. Findings: any error, a crash or sanitizer report, a line holding a
// line break or Ctrl-Z, and a grid text that is not part of a line read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/JADinfo.h"
#include "app/TextFileReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  auto& folder = fuzzsupport::ScratchFolder::Get();
  folder.Write("suite.jad", text);
  const app::JADinfo info = app::ReadJADinfo(folder.Path("suite.jar"));

  app::TextFileReader reader(folder.Path("suite.jad"));
  std::string line;
  std::string lines;
  while (reader.ReadLine(line)) {
    if (line.find_first_of("\n\x1a") != std::string::npos) {
      std::abort();
    }
    lines += line;
    lines += '\n';
  }
  for (const std::string* value : {&info.Name, &info.Version, &info.Size}) {
    if (lines.find(*value) == std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
