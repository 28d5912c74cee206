// The user's locale as the uploader needs it: the long time format for log
// lines, and the case-insensitive comparison that decides whether two queued
// paths are the same.
//
// Both follow the process's C locale (setlocale(LC_ALL, "") at start-up);
// tests pin it with setlocale.
//
// Threading: safe on any thread as long as nobody changes the process locale
// at the same time.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace app {

// The time of day in the locale's long time format (strftime's %X), which
// holds the hour, minute, second and any AM/PM designator.
std::string LongTimeText(const std::tm& time);

// True when the two texts are equal without regard to letter case under the
// locale's character classes. Texts that are not valid in the locale's
// multi-byte encoding are compared byte by byte, ignoring ASCII case.
bool LocaleSameText(const std::string& a, const std::string& b);

// A text made ready for LocaleSameText comparisons: decoded and upper-cased
// once, so that one text compared with many costs one decoding, not one per
// comparison.
class LocaleFoldedText {
 public:
  explicit LocaleFoldedText(const std::string& text);
  // LocaleSameText of the two texts.
  bool Same(const LocaleFoldedText& other) const;

 private:
  std::string Bytes;
  std::optional<std::wstring> Upper;  // none when the text is not valid in the locale
};

}  // namespace app
