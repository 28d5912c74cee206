#include <gtest/gtest.h>

#include "http/TNetDecoder.h"
#include "http/TNetEncoder.h"
#include "net/NetErrors.h"

namespace {

using namespace http;

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const net::ENetException& e) {
    return e.what();
  }
  return "";
}

TEST(Base64, EncodesWithPaddingAndRoundTrips) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"M", "TQ=="},
      {"Ma", "TWE="},
      {"Man", "TWFu"},
      {std::string("\xFF\x00\xFE", 3), "/wD+"},
      {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TNetEncoderMIME::EncodeText(c.plain), c.encoded);
    EXPECT_EQ(TNetDecoderMIME::DecodeText(c.encoded), c.plain);
  }
}

TEST(Base64, LongTextsGetNoLineBreaks) {
  const std::string encoded = TNetEncoderMIME::EncodeText(std::string(100, 'a'));
  EXPECT_EQ(encoded.size(), 136u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
}

TEST(Base64, EncodeTakesCountFromTheStreamPosition) {
  TNetEncoderMIME encoder;
  base::TStringStream stream("abcdef");
  stream.SetPosition(1);
  EXPECT_EQ(encoder.Encode(stream, 3), "YmNk");
  EXPECT_EQ(encoder.Encode(stream, 3), "ZWY=");  // only two bytes left
  stream.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { encoder.Encode(stream, 4); }), "Uneven size in Encode.");
  encoder.CodingTable = "ABC";
  EXPECT_EQ(MessageOf([&] { encoder.Encode(stream); }), "Coding table must hold 64 characters.");
}

TEST(Base64, DecodeKeepsBytesByFillPosition) {
  struct Case {
    std::string encoded;
    std::string plain;
  };
  const Case cases[] = {
      {"", ""},
      {"TQ==", "M"},
      {"TQ=x", "M"},  // fill in third place keeps one byte whatever the fourth
      {"TWE=", "Ma"},
      {"TWFuTWFu", "ManMan"},
      // Characters outside the alphabet take the value 255, spilling into
      // the neighbouring bits: (16<<18 | 16<<12 | 255<<6 | 16).
      {"QQ Q", "\x41\x3F\xD0"},
      {"QQ\nQ", "\x41\x3F\xD0"},
      {"QQ\x80Q", "\x41\x3F\xD0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TNetDecoderMIME::DecodeText(c.encoded), c.plain) << c.encoded;
  }
}

TEST(Base64, DecodeRefusesLengthsNotMultipleOfFour) {
  for (const char* text : {"QWxhZ", "Q", "QWxhZGRpbjpvcGVuIHNlc2FtZQ="}) {
    EXPECT_EQ(MessageOf([&] { TNetDecoderMIME::DecodeText(text); }),
              "Uneven size in DecodeToStream.")
        << text;
  }
}

TEST(Base64, BuildDecodeTableMapsAlphabetPositions) {
  TNetDecodeTable table{};
  BuildDecodeTable("xyz", table);
  EXPECT_EQ(table['x' - 1], 0);
  EXPECT_EQ(table['z' - 1], 2);
  EXPECT_EQ(table['A' - 1], 255);
  EXPECT_EQ(Base64DecodeTable()['/' - 1], 63);
  EXPECT_EQ(Base64DecodeTable()['=' - 1], 255);
}

}  // namespace
