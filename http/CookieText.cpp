/*
 * Each helper returns a new string and puts "; " only between pieces, so an empty text never gets
 * a leading separator.
 */
#include "http/CookieText.h"

namespace http {

std::string AppendCookieAttribute(const std::string& attribute, const std::string& value,
                                  const std::string& text) {
  if (value.empty()) {
    return text;
  }
  return (text.empty() ? text : text + "; ") + attribute + "=" + value;
}

std::string AppendCookieFlag(const std::string& flag, const std::string& text) {
  return (text.empty() ? text : text + "; ") + flag;
}

}  // namespace http
