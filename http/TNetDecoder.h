// Base64 decoders: TNetDecoder is the abstract decoder of a text into a byte
// stream, TNetDecoder4to3 turns every four characters into up to three bytes
// through its DecodeTable, and TNetDecoderMIME uses the table of standard
// Base64 and "=" padding.
//
// Characters are not checked: one outside the alphabet (a blank, a line
// break, "=" before the third place) has the table value 255, which is
// combined like any other value. Only the text's length is checked.
//
// Threading: a decoder belongs to one thread; DecodeText makes its own and
// only reads the process-wide table, so any number of threads may decode at
// once.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/TStream.h"

namespace http {

// One entry per character code 1 to 127 (entry code - 1): the character's
// 6-bit value, or 255 for a character outside the alphabet.
using TNetDecodeTable = std::array<std::uint8_t, 127>;

// Sets every entry to 255, then each alphabet character's entry to its
// zero-based position in the alphabet.
void BuildDecodeTable(const std::string& alphabet, TNetDecodeTable& table);

// The process-wide table of the standard Base64 alphabet, built once.
const TNetDecodeTable& Base64DecodeTable();

class TNetDecoder {
 public:
  virtual ~TNetDecoder() = default;
  virtual void DecodeToStream(const std::string& text, base::TStream& destination) = 0;
};

class TNetDecoder4to3 : public TNetDecoder {
 public:
  TNetDecoder4to3();

  // Raises net::ENetException "Uneven size in DecodeToStream." when the
  // length is not a multiple of 4. Writes all bytes in one write at the end.
  void DecodeToStream(const std::string& text, base::TStream& destination) override;

  char FillChar = '=';
  TNetDecodeTable DecodeTable;

 private:
  // The table value of a character; 255 for codes 0 and 128 to 255.
  std::uint32_t ValueOf(char c) const;
};

class TNetDecoderMIME : public TNetDecoder4to3 {
 public:
  TNetDecoderMIME();

  // The bytes of a Base64 text.
  static std::string DecodeText(const std::string& text);
};

}  // namespace http
