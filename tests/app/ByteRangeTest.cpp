#include "app/ByteRange.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a header asks of an entity of 1000 bytes: "none" when the header is
// ignored, "416" when nothing of the entity is asked, else "first-last".
std::string Asked(const std::string& header, std::int64_t size = 1000) {
  const std::optional<app::ByteRange> range = app::ByteRange::Parse(header);
  if (!range) {
    return "none";
  }
  const std::optional<app::ByteSpan> span = range->Within(size);
  return span ? std::to_string(span->First) + "-" + std::to_string(span->Last) : "416";
}

TEST(ByteRange, OneRangeOfTheThreeFormsAgainstTheEntitySize) {
  struct Case {
    const char* Header;
    std::int64_t Size;
    const char* Asked;
  };
  for (const Case& c : {
           Case{"bytes=0-499", 1000, "0-499"},
           Case{"bytes=500-", 1000, "500-999"},
           Case{"bytes=-200", 1000, "800-999"},
           Case{"bytes=0-0", 1000, "0-0"},
           Case{"bytes=999-999", 1000, "999-999"},
           Case{"bytes=990-5000", 1000, "990-999"},              // a last past the end stops there
           Case{"bytes=-5000", 1000, "0-999"},                   // a suffix longer than all of it
           Case{"bytes=0-99999999999999999999", 1000, "0-999"},  // too large to hold
           Case{"  BYTES = 10-19 ", 1000, "10-19"},
           Case{"bytes=1000-", 1000, "416"},
           Case{"bytes=1000-1001", 1000, "416"},
           Case{"bytes=-0", 1000, "416"},
           Case{"bytes=0-", 0, "416"},  // an empty archive has no byte to give
           Case{"bytes=99999999999999999999-", 1000, "416"},
           Case{"", 1000, "none"},
           Case{"bytes=9-1", 1000, "none"},
           Case{"bytes=0-1,5-6", 1000, "none"},
           Case{"bytes=0-1,", 1000, "none"},
           Case{"bytes=-", 1000, "none"},
           Case{"bytes=a-b", 1000, "none"},
           Case{"bytes=+1-2", 1000, "none"},
           Case{"bytes=1 -2", 1000, "none"},
           Case{"bytes 0-9", 1000, "none"},
           Case{"lines=0-9", 1000, "none"},
           Case{"bytes=0-9x", 1000, "none"},
       }) {
    EXPECT_EQ(Asked(c.Header, c.Size), c.Asked) << '"' << c.Header << '"';
  }
}

}  // namespace
