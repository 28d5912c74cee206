// Building blocks of set-cookie texts: appending an attribute "name=value" or
// a bare flag, each after "; " unless the text is still empty.
//
// Threading: stateless; any thread may call these.
#pragma once

#include <string>

namespace http {

// The text unchanged when the value is empty; otherwise the text, "; " when
// it is not empty, the attribute, "=" and the value.
std::string AppendCookieAttribute(const std::string& attribute, const std::string& value,
                                  const std::string& text);
// The text, "; " when it is not empty, and the flag.
std::string AppendCookieFlag(const std::string& flag, const std::string& text);

}  // namespace http
