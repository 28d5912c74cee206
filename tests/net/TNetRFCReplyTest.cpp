/*
 * Tests how a numeric reply code and its lines of text become the wire form, how the numeric and
 * text codes stay in step, and how a reply collection lends text to replies that have none.
 */
#include "net/TNetRFCReply.h"

#include <gtest/gtest.h>

namespace {

using net::TNetRFCReply;

struct WireCase {
  int Code;
  std::vector<std::string> Text;
  std::string Wire;
};

// Code 0 sends only the lines, each ending in CRLF. With a code, every line but the last uses
// "code-" and the last uses "code ". IsSet here follows whether the wire form is empty.
TEST(TNetRFCReply, WireForms) {
  const WireCase cases[] = {
      {0, {}, ""},
      {0, {"a", "b"}, "a\r\nb\r\n"},
      {220, {}, "220\r\n"},
      {220, {"Ready"}, "220 Ready\r\n"},
      {250, {"a", "b", "c"}, "250-a\r\n250-b\r\n250 c\r\n"},
  };
  for (const WireCase& c : cases) {
    TNetRFCReply reply(c.Code, c.Text);
    EXPECT_EQ(reply.WireForm(), c.Wire) << c.Code;
    EXPECT_EQ(reply.IsSet(), !c.Wire.empty()) << c.Code;
  }
}

// A text code that is not a number, such as "5x0", gives numeric code 0.
TEST(TNetRFCReply, CodeAndTextCodeFollowEachOther) {
  TNetRFCReply reply;
  reply.SetNumericCode(421);
  EXPECT_EQ(reply.TextCode(), "421");
  reply.SetTextCode("550");
  EXPECT_EQ(reply.NumericCode(), 550);
  reply.SetTextCode("5x0");
  EXPECT_EQ(reply.NumericCode(), 0);
}

// Only a reply with the same code and no text gets text, taken from the first reply added ("Bye",
// not "Later").
TEST(TNetRFCReplies, FillInLendsTheTextOfTheFirstReplyWithTheCode) {
  net::TNetRFCReplies texts;
  texts.Add(221, {"Bye"});
  texts.Add(221, {"Later"});
  TNetRFCReply empty(221, {});
  texts.FillIn(empty);
  EXPECT_EQ(empty.Text, std::vector<std::string>{"Bye"});
  TNetRFCReply own(221, {"Own"});
  texts.FillIn(own);
  EXPECT_EQ(own.Text, std::vector<std::string>{"Own"});
  TNetRFCReply other(500, {});
  texts.FillIn(other);
  EXPECT_TRUE(other.Text.empty());
}

}  // namespace
