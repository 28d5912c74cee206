/*
 * Encodes stream bytes as text of four table characters per three bytes. Encode checks the count
 * and the table, reads the wanted bytes with one ReadBuffer, then maps each group, padding a short
 * last group with FillChar; EncodeText wraps a string in a stream for a MIME encoder.
 */
#include "http/TNetEncoder.h"

#include <algorithm>

#include "net/NetErrors.h"

namespace http {

const char* const Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string TNetEncoder3to4::Encode(base::TStream& source, std::int32_t count) {
  if (count != AllBytes && count % 3 != 0) {
    throw net::ENetException("Uneven size in Encode.");
  }
  if (CodingTable.size() < 64) {
    throw net::ENetException("Coding table must hold 64 characters.");
  }
  // The bytes left after the position. A negative count that passes the check (a multiple of 3,
  // such as -3) asks for none and gives an empty text.
  const std::int64_t left = std::max<std::int64_t>(0, source.Size() - source.Position());
  const std::int64_t wanted = std::min<std::int64_t>(left, std::max<std::int32_t>(count, 0));
  if (wanted == 0) {
    return "";
  }
  std::string bytes(static_cast<std::size_t>(wanted), '\0');
  source.ReadBuffer(bytes.data(), bytes.size());

  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t inGroup = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      const auto byte = j < inGroup ? static_cast<unsigned char>(bytes[i + j]) : 0u;
      group = group << 8 | byte;
    }
    text += CodingTable[group >> 18 & 63];
    text += CodingTable[group >> 12 & 63];
    // Example: a last group of the single byte 0x4D gives group 0x4D0000, so bits 23-18 and 17-12
    // pick two characters and two FillChars follow ("TQ==").
    text += inGroup > 1 ? CodingTable[group >> 6 & 63] : FillChar;
    text += inGroup > 2 ? CodingTable[group & 63] : FillChar;
  }
  return text;
}

TNetEncoderMIME::TNetEncoderMIME() {
  CodingTable = Base64Alphabet;
  FillChar = '=';
}

std::string TNetEncoderMIME::EncodeText(const std::string& text) {
  TNetEncoderMIME encoder;
  base::TStringStream stream(text);
  return encoder.Encode(stream, AllBytes);
}

}  // namespace http
