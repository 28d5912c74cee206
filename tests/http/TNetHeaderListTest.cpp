/*
 * Exercises the header list used by the HTTP code: lookups by name that ignore case and trim
 * values, unfolding of continuation lines when read, and SetHeaderValue, which replaces, deletes
 * or appends a header and takes the old continuation lines with it. Long values are folded on
 * write at a blank, tab or comma that lies outside quotes, and ExtractValues gathers every
 * matching value. The flags CaseSensitiveNames, UnfoldOnRead and FoldOnWrite switch these
 * behaviours per list. The last test checks how base::TStringList splits and joins text.
 */
#include "http/TNetHeaderList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "base/Exception.h"
#include "base/TextHelpers.h"

namespace {

using namespace http;

std::vector<std::string> LinesOf(const base::TStringList& list) {
  return list.Strings();
}

TEST(TNetHeaderList, LooksUpNamesInAnyCaseAndTrimsValues) {
  // "no separator here" has no colon, so it has no name; indexes out of range, -1 and 4, give ""
  // instead of throwing. Names come back upper-cased until CaseSensitiveNames is set, yet
  // FindHeader still matches "CONTENT-TYPE" afterwards.
  TNetHeaderList list{"Content-Type: text/plain", "X-Tight:value", "X-Padded:   padded \t",
                      "no separator here"};
  EXPECT_EQ(list.HeaderValue("content-type"), "text/plain");
  EXPECT_EQ(list.HeaderValue("X-TIGHT"), "value");
  EXPECT_EQ(list.HeaderValue("x-padded"), "padded");
  EXPECT_EQ(list.FindHeader("absent"), -1);
  EXPECT_EQ(list.HeaderValue("absent"), "");
  EXPECT_EQ(list.HeaderValueAt(-1), "");
  EXPECT_EQ(list.HeaderValueAt(4), "");
  EXPECT_EQ(list.HeaderNameAt(0), "CONTENT-TYPE");
  EXPECT_EQ(list.HeaderNameAt(3), "");
  list.CaseSensitiveNames = true;
  EXPECT_EQ(list.HeaderNameAt(0), "Content-Type");
  EXPECT_EQ(list.FindHeader("CONTENT-TYPE"), 0);
}

TEST(TNetHeaderList, UnfoldsContinuationLinesWhenAsked) {
  // "a ", " b" and "\tc  " are each trimmed and joined with one blank into "a b c"; the empty line
  // ends X-Cut's run, so " f" is not added to it.
  TNetHeaderList list{"X-Folded: a ", " b", "\tc  ", "Next: d", "X-Cut: e", "", " f"};
  EXPECT_EQ(list.HeaderValue("X-Folded"), "a b c");
  EXPECT_EQ(list.HeaderValue("X-Cut"), "e");  // an empty line ends the run
  list.UnfoldOnRead = false;
  EXPECT_EQ(list.HeaderValue("X-Folded"), "a");
}

TEST(TNetHeaderList, UnfoldingJoinsTheNonEmptyPiecesWithOneBlank) {
  struct Case {
    std::vector<std::string> lines;
    const char* value;
  };
  // Pieces that are only whitespace add nothing, while blanks inside a piece are kept, as in "a  b
  // c  d".
  const Case cases[] = {
      {{"X: ", " b"}, "b"},
      {{"X: a", "\t", " c"}, "a c"},
      {{"X: a", " \t b \t", "  "}, "a b"},
      {{"X:", "  ", "\t"}, ""},
      {{"X: a  b", " c  d "}, "a  b c  d"},
  };
  for (const Case& c : cases) {
    TNetHeaderList list;
    for (const std::string& line : c.lines) {
      list.Add(line);
    }
    EXPECT_EQ(list.HeaderValue("X"), c.value) << list.Text();
  }
}

// A client can send a long run of continuation lines; reading the value must
// cost about its length, not its length times the number of lines.
TEST(TNetHeaderList, UnfoldingALongRunStaysLinear) {
  // The value is "first" (5) plus 20000 pieces of one blank and 1000 letters, 20,020,005
  // characters in all.
  TNetHeaderList list{"Accept: first"};
  const std::string piece(1000, 'a');
  for (int i = 0; i < 20000; ++i) {
    list.Add(" " + piece);
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string value = list.HeaderValue("Accept");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(value.size(), 5 + 20000 * (1 + piece.size()));
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(TNetHeaderList, SetHeaderValueReplacesTheFirstLineInPlace) {
  // Only the first Server line is replaced, in place, and its " continued" line goes with it; the
  // later Server line stays. An absent name is appended at the end, index 4.
  TNetHeaderList list{"Date: x", "Server: old", " continued", "Via: y", "Server: later"};
  list.SetHeaderValue("Server", "new");
  EXPECT_EQ(LinesOf(list),
            (std::vector<std::string>{"Date: x", "Server: new", "Via: y", "Server: later"}));
  list.SetHeaderValue("Host", "h");
  EXPECT_EQ(list[4], "Host: h");
}

TEST(TNetHeaderList, EmptyValueDeletesOnlyTheFirstLineAndItsContinuations) {
  // Deletion removes the first Server line and both of its continuation lines; deleting an absent
  // name changes nothing.
  TNetHeaderList list{"Server: a", " more", "\tand more", "Via: y", "Server: b"};
  list.SetHeaderValue("server", "");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"Via: y", "Server: b"}));
  list.SetHeaderValue("Absent", "");
  EXPECT_EQ(list.Count(), 2);
}

// Without folding on write, a replaced or deleted line must not leave its old
// continuation lines behind to be read as part of another value.
TEST(TNetHeaderList, WithoutFoldOnWriteOldContinuationsGoToo) {
  TNetHeaderList list{"Accept: a", "Server: old", " tail", "Via: y"};
  list.FoldOnWrite = false;
  list.SetHeaderValue("Server", "new");
  EXPECT_EQ(list.HeaderValue("Server"), "new");
  list.SetHeaderValue("Server", "");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"Accept: a", "Via: y"}));
  EXPECT_EQ(list.HeaderValue("Accept"), "a");
}

// Cycles six words, one of them ending in a comma, so the text has both blanks and a comma as
// break points; it is cut to length and trailing blanks are trimmed.
std::string Words(std::size_t length) {
  const char* const words[] = {"alpha", "be", "gamma,", "delta", "epsilon", "z"};
  std::string text;
  for (std::size_t i = 0; text.size() < length; ++i) {
    text += words[i % 6];
    text += ' ';
  }
  return base::TrimRight(text.substr(0, length));
}

TEST(TNetHeaderList, FoldsLongValuesAtTheLastBreakWithinTheWidth) {
  TNetHeaderList list;
  // The line "X-Long: " plus 200 characters is 208 long. The first line ends at the last blank,
  // tab or comma at or before index 77, and each continuation line starts with exactly one blank
  // and is at most 79 characters; unfolding gives back the exact value.
  const std::string value = Words(200);
  list.SetHeaderValue("X-Long", value);
  ASSERT_GE(list.Count(), 3);
  const std::string line = "X-Long: " + value;
  const std::size_t lastBreak = line.find_last_of(" \t,", 77);
  EXPECT_EQ(list[0], base::TrimRight(line.substr(0, lastBreak + 1)));
  for (int i = 1; i < list.Count(); ++i) {
    EXPECT_EQ(list[i][0], ' ') << list[i];
    EXPECT_NE(list[i][1], ' ') << list[i];
    EXPECT_LE(list[i].size(), 79u) << list[i];
  }
  EXPECT_EQ(list.HeaderValue("x-long"), value);
}

TEST(TNetHeaderList, NeverFoldsInsideQuotes) {
  TNetHeaderList list;
  // The quoted part is 102 characters, longer than the width, yet it must appear whole in one
  // line; at least two lines show that folding happened elsewhere.
  const std::string quoted = "\"" + Words(100) + "\"";
  list.SetHeaderValue("X-Quoted", "first " + quoted + " after " + Words(60));
  bool foundWhole = false;
  for (int i = 0; i < list.Count(); ++i) {
    foundWhole = foundWhole || list[i].find(quoted) != std::string::npos;
  }
  EXPECT_TRUE(foundWhole) << list.Text();
  EXPECT_GE(list.Count(), 2);
}

TEST(TNetHeaderList, ShortValuesAndExistingBreaksStayAsGiven) {
  TNetHeaderList list;
  // A value that fits stays on one line, a CRLF break already in the text becomes two lines as
  // given, and an empty text wraps to empty.
  list.SetHeaderValue("X-Short", "a, b, c");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"X-Short: a, b, c"}));
  EXPECT_EQ(list.FoldText("X: one\r\n two"), (std::vector<std::string>{"X: one", " two"}));
  EXPECT_EQ(WrapForFolding("", "\r\n ", " ", 10), "");
}

TEST(TNetHeaderList, ExtractValuesAppendsEveryMatchingLine) {
  // Names match in any case, a continuation line joins its value ("Digest nonce=1"), and entries
  // already in the target list are kept; a null target is accepted without throwing.
  TNetHeaderList list{"WWW-Authenticate: Basic realm=\"a\"", "Via: x", "www-authenticate: Digest",
                      " nonce=1"};
  base::TStringList values{"kept"};
  list.ExtractValues("WWW-AUTHENTICATE", &values);
  EXPECT_EQ(LinesOf(values),
            (std::vector<std::string>{"kept", "Basic realm=\"a\"", "Digest nonce=1"}));
  list.ExtractValues("Via", nullptr);
}

TEST(TStringList, TextJoinsWithCrLfAndSplitsAnyLineEnd) {
  base::TStringList list;
  // Lines split at CRLF, LF or CR alike, and the trailing CRLF adds no empty line; Text() writes
  // CRLF after every line, and Get(4), one past the end, throws EListError.
  list.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_THROW(list.Get(4), base::EListError);
}

}  // namespace
