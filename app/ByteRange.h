// The one range of bytes a "Range" request header asks for: "bytes=F-L"
// (F to L), "bytes=F-" (from F to the end) or "bytes=-N" (the last N
// bytes). A header that is absent, not of that form, or that asks for
// several ranges at once reads as no range, so the whole entity is
// answered, as a server that knows nothing of ranges would.
//
// Threading: a value type; the functions are stateless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// Bytes First to Last (both counted from 0, both included) of an entity.
struct ByteSpan {
  std::int64_t First = 0;
  std::int64_t Last = 0;
  std::int64_t Count() const { return Last - First + 1; }
};

struct ByteRange {
  enum class Form { FromTo, From, Suffix };

  // The range a header value asks for; none for an absent, malformed or
  // multi-range value. Numbers too large to hold read as the largest one.
  static std::optional<ByteRange> Parse(const std::string& header);

  // The bytes asked of an entity of size bytes: a last position past the end
  // stops at the end, a suffix longer than the entity takes all of it. None
  // when no byte of the entity is asked for (the range is unsatisfiable).
  std::optional<ByteSpan> Within(std::int64_t size) const;

  Form Kind = Form::FromTo;
  std::int64_t First = 0;   // FromTo, From
  std::int64_t Last = 0;    // FromTo
  std::int64_t Length = 0;  // Suffix
};

}  // namespace app
