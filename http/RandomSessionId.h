// Random session ids: 15 characters, each picked uniformly from the first
// 61 characters of "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890"
// (the final "0" is never picked).
//
// Threading: any thread may call it; every call seeds its own generator
// afresh from the clock (mixed with the system's random device).
#pragma once

#include <string>

namespace http {

inline constexpr const char* kSessionIdAlphabet =
    "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890";
inline constexpr int kSessionIdPickedCharacters = 61;
inline constexpr int kSessionIdLength = 15;

std::string RandomSessionId();

}  // namespace http
