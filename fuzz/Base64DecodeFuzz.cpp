// Feeds the input to the Base64 decoder: TNetDecoderMIME::DecodeText (as for
// Basic credentials) and TNetDecoderMIME::DecodeToStream into a memory
// stream.
//
// Expected (caught): net::ENetException "Uneven size in DecodeToStream." for
// a text whose length is not a multiple of four. Findings: any other error,
// a crash or sanitizer report, a different result from the two ways, more
// than three bytes per four characters, and the input's own Base64 text not
// decoding back to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/TStream.h"
#include "fuzz/FuzzSupport.h"
#include "http/TNetDecoder.h"
#include "http/TNetEncoder.h"
#include "net/NetErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzzsupport::AsText(data, size);
  // Any bytes, encoded, decode back to themselves.
  if (http::TNetDecoderMIME::DecodeText(http::TNetEncoderMIME::EncodeText(text)) != text) {
    std::abort();
  }
  std::string decoded;
  try {
    decoded = http::TNetDecoderMIME::DecodeText(text);
  } catch (const net::ENetException& error) {
    if (std::string(error.what()) != "Uneven size in DecodeToStream." || text.size() % 4 == 0) {
      std::abort();
    }
    return 0;
  }
  if (text.size() % 4 != 0 || decoded.size() > text.size() / 4 * 3) {
    std::abort();
  }
  http::TNetDecoderMIME decoder;
  base::TStringStream stream;
  decoder.DecodeToStream(text, stream);
  if (stream.DataString() != decoded) {
    std::abort();
  }
  return 0;
}
