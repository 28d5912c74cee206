/*
 * Formats times and compares texts case-insensitively under the process locale. A LocaleFoldedText
 * decodes and upper-cases its text once. Same compares the upper-cased wide forms when both texts
 * decoded, and otherwise compares bytes ignoring ASCII case.
 */
#include "app/LocaleText.h"

#include <strings.h>
#include <cwchar>
#include <cwctype>

namespace app {

std::string LongTimeText(const std::tm& time) {
  char text[128];
  // strftime returns 0 when the result does not fit in 128 bytes, which gives an empty string.
  std::size_t length = std::strftime(text, sizeof text, "%X", &time);
  return std::string(text, length);
}

namespace {

// Decodes a text in the locale's multi-byte encoding; nothing when it is not
// valid there or holds a NUL.
std::optional<std::wstring> Widen(const std::string& text) {
  std::wstring wide;
  std::mbstate_t state{};
  const char* next = text.data();
  const char* end = text.data() + text.size();
  while (next < end) {
    wchar_t character = 0;
    std::size_t used = std::mbrtowc(&character, next, static_cast<std::size_t>(end - next), &state);
    // mbrtowc gives 0 for a NUL, (size_t)-1 for an invalid sequence and (size_t)-2 for one cut off
    // at the end; each makes the whole text undecodable.
    if (used == 0 || used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      return std::nullopt;
    }
    wide.push_back(character);
    next += used;
  }
  return wide;
}

}  // namespace

// Upper is upper-cased in place, one wide character at a time, only when decoding succeeded.
LocaleFoldedText::LocaleFoldedText(const std::string& text) : Bytes(text), Upper(Widen(text)) {
  if (Upper) {
    for (wchar_t& character : *Upper) {
      character = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(character)));
    }
  }
}

bool LocaleFoldedText::Same(const LocaleFoldedText& other) const {
  if (Upper && other.Upper) {
    return *Upper == *other.Upper;
  }
  // When either text failed to decode, both fall back to bytes: lengths must match, then
  // strncasecmp covers that length.
  return Bytes.size() == other.Bytes.size() &&
         ::strncasecmp(Bytes.data(), other.Bytes.data(), Bytes.size()) == 0;
}

bool LocaleSameText(const std::string& a, const std::string& b) {
  return LocaleFoldedText(a).Same(LocaleFoldedText(b));
}

}  // namespace app
