// Base64 encoders: TNetEncoder is the abstract encoder of a byte stream into
// text, TNetEncoder3to4 encodes every three bytes as four characters of its
// CodingTable with FillChar padding, and TNetEncoderMIME sets the table and
// padding of standard Base64 (RFC 2045 alphabet, "=").
//
// No line breaks are inserted, whatever the length.
//
// Threading: an encoder belongs to one thread; EncodeText makes its own.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "base/TStream.h"

namespace http {

class TNetEncoder {
 public:
  // The count that means "all remaining bytes of the stream".
  static constexpr std::int32_t AllBytes = std::numeric_limits<std::int32_t>::max();

  virtual ~TNetEncoder() = default;
  // Encodes up to count bytes from the stream's position. Raises
  // net::ENetException "Uneven size in Encode." for a count other than
  // AllBytes that is not a multiple of 3.
  virtual std::string Encode(base::TStream& source, std::int32_t count = AllBytes) = 0;
};

class TNetEncoder3to4 : public TNetEncoder {
 public:
  // Raises net::ENetException "Coding table must hold 64 characters." when
  // CodingTable is shorter.
  std::string Encode(base::TStream& source, std::int32_t count = AllBytes) override;

  std::string CodingTable;
  char FillChar = '=';
};

class TNetEncoderMIME : public TNetEncoder3to4 {
 public:
  TNetEncoderMIME();

  // The Base64 text of all bytes of the text.
  static std::string EncodeText(const std::string& text);
};

// The standard Base64 alphabet.
extern const char* const Base64Alphabet;

}  // namespace http
