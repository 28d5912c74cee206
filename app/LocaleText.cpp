#include "app/LocaleText.h"

#include <strings.h>
#include <cwchar>
#include <cwctype>
#include <optional>

namespace app {

std::string LongTimeText(const std::tm& time) {
  char text[128];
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
    if (used == 0 || used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
      return std::nullopt;
    }
    wide.push_back(character);
    next += used;
  }
  return wide;
}

}  // namespace

bool LocaleSameText(const std::string& a, const std::string& b) {
  std::optional<std::wstring> wideA = Widen(a);
  std::optional<std::wstring> wideB = Widen(b);
  if (wideA && wideB) {
    if (wideA->size() != wideB->size()) {
      return false;
    }
    for (std::size_t i = 0; i < wideA->size(); ++i) {
      if (std::towupper(static_cast<wint_t>((*wideA)[i])) !=
          std::towupper(static_cast<wint_t>((*wideB)[i]))) {
        return false;
      }
    }
    return true;
  }
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace app
