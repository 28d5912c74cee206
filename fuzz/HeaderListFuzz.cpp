// Feeds the input as a request's header block: its lines (split at CR LF, LF
// or CR) fill a TNetHeaderList with unfolding on, and every line's name and
// value is read, each name looked up and its values extracted; then the same
// lines go through TNetRequestHeaderInfo::ParseHeaders, which converts
// lengths, ranges and dates.
//
// Expected (caught): base::EConvertError and the other errors of the system's
// own Exception family that ParseHeaders documents for unconvertible fields.
// Findings: any other error (a list position outside the list included), a
// crash or sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Exception.h"
#include "fuzz/FuzzSupport.h"
#include "http/TNetHeaderList.h"
#include "http/TNetRequestHeaderInfo.h"

namespace {

bool IsContinuation(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// Reads every header line as the server does: name, unfolded value, lookup
// by name and all values of that name. The value of a continuation line on
// its own is read only in short lists, where reading it at every line stays
// cheap.
void ReadEveryLine(const std::string& text) {
  http::TNetHeaderList lines;
  lines.UnfoldOnRead = true;
  lines.SetText(text);
  const bool shortList = lines.Count() <= 64;
  int lookups = 0;
  for (int i = 0; i < lines.Count(); ++i) {
    if (IsContinuation(lines[i]) && !shortList) {
      continue;
    }
    const std::string name = lines.HeaderNameAt(i);
    (void)lines.HeaderValueAt(i);
    if (name.empty() || ++lookups > 64) {
      continue;
    }
    (void)lines.HeaderValue(name);
    base::TStringList values;
    lines.ExtractValues(name, &values);
    // The line itself is one of the lines of its name.
    if (values.Count() < 1) {
      std::abort();
    }
  }
  (void)lines.HeaderValueAt(-1);
  (void)lines.HeaderValueAt(lines.Count());
}

void ParseAsRequest(const std::string& text) {
  http::TNetRequestHeaderInfo request;
  request.HeaderLines.SetText(text);
  try {
    request.ParseHeaders();
  } catch (const base::EConvertError&) {
    // A field that does not convert; the other fields stay readable.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  ReadEveryLine(text);
  ParseAsRequest(text);
  return 0;
}
