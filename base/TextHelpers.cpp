/*
 * Works on bytes with no locale dependence: trimming by byte value, ASCII-only case mapping,
 * cutting at a delimiter and decimal parsing. Every integer conversion goes through the one 64-bit
 * parser TryStrToInt64 and then applies its own range check. The signed and unsigned readers
 * therefore differ only in their bounds, and their throwing forms share one error message.
 */
#include "base/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "base/Exception.h"

namespace base {

namespace {

// The unsigned cast keeps bytes from 0x80 up, so letters of an 8-bit code page survive trimming.
bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads leading blanks, a sign and digits; false unless the whole text is
// used and at least one digit came.
bool TryStrToInt64(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  // Only blanks and tabs are skipped before the number, and nothing may follow it: " 12" reads as
  // 12, while "12 " fails.
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // An empty text or a lone sign has no digit.
  if (i == text.size()) {
    return false;
  }
  std::int64_t result = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      return false;
    }
    result = result * 10 + (text[i] - '0');
    // The cap of 2^33 lies above every bound the callers check, so they still reject values such
    // as 4294967296 themselves. It also keeps result * 10 + 9 far inside 64 bits.
    if (result > (std::int64_t{1} << 33)) {
      return false;  // far beyond any range asked for; stop before overflow
    }
  }
  value = negative ? -result : result;
  return true;
}

[[noreturn]] void ThrowNotAnInteger(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

}  // namespace

std::string Trim(const std::string& text) {
  return TrimLeft(TrimRight(text));
}

std::string TrimLeft(const std::string& text) {
  auto first = std::find_if_not(text.begin(), text.end(), IsBlankOrControl);
  return std::string(first, text.end());
}

std::string TrimRight(const std::string& text) {
  auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlankOrControl);
  // base() turns the reverse iterator into the end of the kept part; an all-blank text gives an
  // empty result.
  return std::string(text.begin(), last.base());
}

std::string TrimChars(const std::string& text, std::string_view characters) {
  std::size_t first = text.find_first_not_of(characters);
  if (first == std::string::npos) {
    return {};
  }
  // Once some character is kept, find_last_not_of finds one too, so the length is never computed
  // from npos.
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string SingleLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a\r\nb" becomes "a b", where SingleLine gives two blanks.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;  // the LF that follows makes the blank
    }
    line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return line;
}

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), UpperAscii);
  return text;
}

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
  return text;
}

bool SameText(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many bytes of b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

std::string Fetch(std::string& text, const std::string& delimiter) {
  // An empty delimiter counts as absent, because find would match it at 0, return an empty head
  // and never shorten text. Fetch on "a=1&b" with "&" returns "a=1" and leaves "b".
  std::size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
  if (at == std::string::npos) {
    std::string all;
    all.swap(text);
    return all;
  }
  std::string head = text.substr(0, at);
  text.erase(0, at + delimiter.size());
  return head;
}

bool TryStrToInt(const std::string& text, std::int32_t& value) {
  std::int64_t wide = 0;
  if (!TryStrToInt64(text, wide) || wide < std::numeric_limits<std::int32_t>::min() ||
      wide > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(wide);
  return true;
}

std::int32_t StrToIntDef(const std::string& text, std::int32_t fallback) {
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

std::int32_t StrToInt(const std::string& text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) {
    ThrowNotAnInteger(text);
  }
  return value;
}

namespace {
bool TryStrToUInt32(const std::string& text, std::uint32_t& value) {
  std::int64_t wide = 0;
  // "-0" reads as 0; any negative value fails.
  if (!TryStrToInt64(text, wide) || wide < 0 || wide > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  value = static_cast<std::uint32_t>(wide);
  return true;
}
}  // namespace

std::uint32_t StrToUInt32(const std::string& text) {
  std::uint32_t value = 0;
  if (!TryStrToUInt32(text, value)) {
    ThrowNotAnInteger(text);
  }
  return value;
}

std::uint32_t StrToUInt32Def(const std::string& text, std::uint32_t fallback) {
  std::uint32_t value = 0;
  return TryStrToUInt32(text, value) ? value : fallback;
}

bool IsLeadByte(unsigned char /*byte*/) {
  return false;
}

}  // namespace base
