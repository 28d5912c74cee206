/*
 * Builds lookup tables from a character alphabet and decodes text in four-character groups of
 * 6-bit values into three bytes each, dropping the bytes a fill character marks; TNetDecoderMIME
 * loads the shared Base64 table with '=' as fill.
 */
#include "http/TNetDecoder.h"

#include "http/TNetEncoder.h"
#include "net/NetErrors.h"

namespace http {

void BuildDecodeTable(const std::string& alphabet, TNetDecodeTable& table) {
  // Characters not in the alphabet, and codes 0 or above 127, keep 255; a character at alphabet
  // position 5 stores 5 at its code minus 1.
  table.fill(255);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    const auto code = static_cast<unsigned char>(alphabet[i]);
    if (code >= 1 && code <= 127) {
      table[code - 1] = static_cast<std::uint8_t>(i);
    }
  }
}

const TNetDecodeTable& Base64DecodeTable() {
  // Built once, on first use, and shared by every MIME decoder.
  static const TNetDecodeTable table = [] {
    TNetDecodeTable built{};
    BuildDecodeTable(Base64Alphabet, built);
    return built;
  }();
  return table;
}

TNetDecoder4to3::TNetDecoder4to3() {
  DecodeTable.fill(255);
}

std::uint32_t TNetDecoder4to3::ValueOf(char c) const {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 127 ? DecodeTable[code - 1] : 255u;
}

void TNetDecoder4to3::DecodeToStream(const std::string& text, base::TStream& destination) {
  // Empty text passes and writes nothing; a 6-character text raises.
  if (text.size() % 4 != 0) {
    throw net::ENetException("Uneven size in DecodeToStream.");
  }
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const std::uint32_t group = ValueOf(text[i]) << 18 | ValueOf(text[i + 1]) << 12 |
                                ValueOf(text[i + 2]) << 6 | ValueOf(text[i + 3]);
    // A fill in the third place keeps 1 byte, in the fourth 2; so 8 characters ending in one fill
    // give 5 bytes.
    const std::size_t kept = text[i + 2] == FillChar ? 1 : text[i + 3] == FillChar ? 2 : 3;
    const char decoded[3] = {static_cast<char>(group >> 16 & 0xFF),
                             static_cast<char>(group >> 8 & 0xFF), static_cast<char>(group & 0xFF)};
    bytes.append(decoded, kept);
  }
  destination.WriteBuffer(bytes.data(), bytes.size());
}

TNetDecoderMIME::TNetDecoderMIME() {
  DecodeTable = Base64DecodeTable();
  FillChar = '=';
}

std::string TNetDecoderMIME::DecodeText(const std::string& text) {
  TNetDecoderMIME decoder;
  base::TStringStream stream;
  decoder.DecodeToStream(text, stream);
  return stream.DataString();
}

}  // namespace http
