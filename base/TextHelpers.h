// Small text operations shared by every layer: trimming, ASCII case
// mapping and comparison, cutting a text at a delimiter, and decimal number
// conversion with the library's conversion error.
//
// Texts are byte strings in the system's 8-bit code page. Case mapping and
// comparison touch ASCII letters only; header names are ASCII.
//
// Threading: stateless; any thread may call any function.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Removes spaces and control characters (every byte up to 0x20) at both ends,
// at the start only, or at the end only.
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
// Removes the given characters at both ends (for example " \t": blanks and
// tabs only, as a descriptor's reader does).
std::string TrimChars(const std::string& text, std::string_view characters);

// The text with every CR and every LF made a blank, so it stays one line (of
// a response head, or of the log).
std::string SingleLine(std::string text);
// The text with every line break (CR LF, a lone CR, a lone LF) made one
// blank, for a message shown on one line.
std::string OneLine(const std::string& text);

std::string UpperCase(std::string text);
std::string LowerCase(std::string text);

// ASCII case-insensitive equality.
bool SameText(const std::string& a, const std::string& b);

// Returns the text before the first occurrence of the delimiter and removes
// it, together with the delimiter, from the text. When the delimiter does not
// occur, returns the whole text and leaves it empty.
std::string Fetch(std::string& text, const std::string& delimiter);

// Reads a whole text as a 32-bit decimal integer: optional leading blanks, an
// optional sign, then digits and nothing else.
bool TryStrToInt(const std::string& text, std::int32_t& value);
std::int32_t StrToIntDef(const std::string& text, std::int32_t fallback);
// As TryStrToInt, raising EConvertError
// ("'%s' is not a valid integer value") when the text is not a number.
std::int32_t StrToInt(const std::string& text);
// The same for a number from 0 to 4294967295.
std::uint32_t StrToUInt32(const std::string& text);
std::uint32_t StrToUInt32Def(const std::string& text, std::uint32_t fallback);

// Whether a byte opens a double-byte character of the system code page. The
// system runs on a UTF-8 (or single-byte) locale, where no byte does, so the
// answer is always false; callers still ask, so that the rule stays in one
// place.
bool IsLeadByte(unsigned char byte);

}  // namespace base
