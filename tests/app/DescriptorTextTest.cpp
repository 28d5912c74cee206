/*
 * Checks the descriptor text helpers against tables of bytes and expected results.
 * ReadDescriptorLines splits a file into lines, RewriteDescriptor writes those lines back out with
 * CRLF ends and points archive URL lines at the archive's own name, and ArchiveUrlOf escapes that
 * name. Each read goes through a TempDir file.
 */
#include "app/DescriptorText.h"

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// Traced rows: "a\r\r\nb" has an empty middle line because the lone "\r" ends "a" and "\r\n" ends
// the empty line. A final unterminated piece still counts, and text after a NUL byte is dropped. A
// 0x1a byte is kept as an ordinary character. Empty input gives no lines, while a lone "\n" gives
// one empty line.
TEST(ReadDescriptorLines, SplitsAtEveryKindOfLineEndAndStopsAtNul) {
  const std::pair<std::string, Lines> table[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {std::string("a\nb\0c\nd\n", 8), {"a", "b"}},
      {"a\x1a"
       "b\n\x1a\n",
       {"a\x1a"
        "b",
        "\x1a"}},
      {"", {}},
      {"\n", {""}},
  };
  // The same Game.jad is overwritten for each row, and the result of Write is the path that is
  // read back.
  testsupport::TempDir dir;
  for (const auto& [bytes, lines] : table) {
    EXPECT_EQ(app::ReadDescriptorLines(dir.Write("Game.jad", bytes)), lines);
  }
}

// A missing file throws base::EFOpenError, whose message quotes the path and then gives the
// system's reason.
TEST(ReadDescriptorLines, MissingFileNamesPathAndReason) {
  testsupport::TempDir dir;
  std::string path = dir.Path("Gone.jad");
  try {
    app::ReadDescriptorLines(path);
    ADD_FAILURE() << "read a missing descriptor";
  } catch (const base::EFOpenError& error) {
    EXPECT_EQ(error.message(), "Cannot open file \"" + path + "\". No such file or directory");
  }
}

// The key matches without regard to case, with no space after the colon, and with an "X-" prefix.
// A longer key such as "-Alt" is kept as it is. The directory of the archive path is dropped, even
// when it uses backslashes. Trailing spaces survive, every line ends in CRLF, and no lines give
// empty text.
TEST(RewriteDescriptor, PointsEveryArchiveUrlLineAtTheBareArchiveName) {
  Lines lines = {"MIDlet-Name: Game",   "MIDlet-Jar-URL: /apps/Game.jar",
                 "midlet-jar-url:x",    "MIDlet-Jar-URL-Alt: x",
                 "X-MIDlet-Jar-URL: y", "MIDlet-Jar-Size: 1234 "};
  EXPECT_EQ(app::RewriteDescriptor(lines, "C:\\apps\\Game.jar"),
            "MIDlet-Name: Game\r\n"
            "MIDlet-Jar-URL: Game.jar\r\n"
            "MIDlet-Jar-URL: Game.jar\r\n"
            "MIDlet-Jar-URL-Alt: x\r\n"
            "MIDlet-Jar-URL: Game.jar\r\n"
            "MIDlet-Jar-Size: 1234 \r\n");
  EXPECT_EQ(app::RewriteDescriptor({}, "/a/Game.jar"), "");
}

// A real descriptor is pointed at another archive. Its neighbouring lines stay byte for byte and
// the old archive name is gone.
TEST(RewriteDescriptor, RealSuiteKeepsEveryOtherLineByteForByte) {
  std::string path = testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME.jad";
  std::string text = app::RewriteDescriptor(app::ReadDescriptorLines(path), "/x/Other.jar");
  EXPECT_NE(text.find("MIDlet-Name: OpenTTY\r\nMIDlet-Vendor: Mr Lima\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nMIDlet-Jar-URL: Other.jar\r\nMIDlet-Jar-Size: 61705\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("OpenTTY-J2ME.jar"), std::string::npos);
}

// Names of safe characters go out byte for byte; anything else is escaped,
// so the handset always reads a valid relative URL.
TEST(ArchiveUrlOf, EscapesEveryByteOutsideTheSafeSet) {
  struct Case {
    const char* Name;
    const char* Url;
  };
  for (const Case& c : {
           Case{"OpenTTY-J2ME.jar", "OpenTTY-J2ME.jar"},
           Case{"a_b~c!$&'()*+,;=@.jar", "a_b~c!$&'()*+,;=@.jar"},
           Case{"My Game.jar", "My%20Game.jar"},
           Case{"100%.jar", "100%25.jar"},
           Case{"Caf\xE9.jar", "Caf%E9.jar"},         // Latin-1
           Case{"Caf\xC3\xA9.jar", "Caf%C3%A9.jar"},  // UTF-8
           Case{"a:b.jar", "a%3Ab.jar"},              // never a scheme
           Case{"a#b?c.jar", "a%23b%3Fc.jar"},
           Case{"tab\there.jar", "tab%09here.jar"},
       }) {
    // Each name sits under a directory that must not appear in the URL.
    EXPECT_EQ(app::ArchiveUrlOf(std::string("/suites/") + c.Name), c.Url) << c.Name;
  }
  // RewriteDescriptor applies the same escaping to the name it writes.
  EXPECT_EQ(app::RewriteDescriptor({"MIDlet-Jar-URL: x"}, "/s/My Game.jar"),
            "MIDlet-Jar-URL: My%20Game.jar\r\n");
}

}  // namespace
