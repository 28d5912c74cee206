/*
 * Parses a Range value by trimming it, checking that the unit before '=' is "bytes", and splitting
 * the spec at its first dash into one of three forms. Within then turns that form into concrete
 * positions for an entity of a given size.
 */
#include "app/ByteRange.h"

#include <limits>

#include "base/TextHelpers.h"

namespace app {

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// A run of decimal digits, saturating at the largest count; none for an
// empty text or any other character.
std::optional<std::int64_t> Digits(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const int digit = c - '0';
    // The test is exact: value * 10 + digit fits only when value is at most (kLargest - digit) /
    // 10. A text that would overflow therefore sticks at kLargest instead of wrapping.
    value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<ByteRange> ByteRange::Parse(const std::string& header) {
  const std::string value = base::Trim(header);
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos ||
      !base::SameText(base::Trim(value.substr(0, equals)), "bytes")) {
    return std::nullopt;
  }
  const std::string spec = base::Trim(value.substr(equals + 1));
  const std::size_t dash = spec.find('-');
  // A comma means several ranges, and the whole header is refused. Only the first dash splits the
  // spec, so in "5-3-" the part "3-" lands after it, and Digits rejects that part.
  if (spec.find(',') != std::string::npos || dash == std::string::npos) {
    return std::nullopt;
  }
  const std::string before = spec.substr(0, dash);
  const std::string after = spec.substr(dash + 1);
  ByteRange range;
  if (before.empty()) {
    const std::optional<std::int64_t> length = Digits(after);
    if (!length) {
      return std::nullopt;
    }
    range.Kind = Form::Suffix;
    range.Length = *length;
    return range;
  }
  const std::optional<std::int64_t> first = Digits(before);
  if (!first) {
    return std::nullopt;
  }
  range.First = *first;
  if (after.empty()) {
    range.Kind = Form::From;
    return range;
  }
  const std::optional<std::int64_t> last = Digits(after);
  // A last position before the first, as in "bytes=9-3", makes the header read as no range at all.
  if (!last || *last < *first) {
    return std::nullopt;
  }
  range.Kind = Form::FromTo;
  range.Last = *last;
  return range;
}

std::optional<ByteSpan> ByteRange::Within(std::int64_t size) const {
  if (size <= 0) {
    return std::nullopt;
  }
  switch (Kind) {
    case Form::Suffix:
      if (Length == 0) {
        return std::nullopt;
      }
      // Example: size 100 with Length 30 gives bytes 70 to 99; Length 150 gives bytes 0 to 99.
      return ByteSpan{Length >= size ? 0 : size - Length, size - 1};
    case Form::From:
      if (First >= size) {
        return std::nullopt;
      }
      return ByteSpan{First, size - 1};
    case Form::FromTo:
      if (First >= size) {
        return std::nullopt;
      }
      return ByteSpan{First, Last < size ? Last : size - 1};
  }
  return std::nullopt;
}

}  // namespace app
