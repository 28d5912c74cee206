#include "app/DescriptorText.h"

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "tests/support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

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
  testsupport::TempDir dir;
  for (const auto& [bytes, lines] : table) {
    EXPECT_EQ(app::ReadDescriptorLines(dir.Write("Game.jad", bytes)), lines);
  }
}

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

TEST(RewriteDescriptor, RealSuiteKeepsEveryOtherLineByteForByte) {
  std::string path = testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME.jad";
  std::string text = app::RewriteDescriptor(app::ReadDescriptorLines(path), "/x/Other.jar");
  EXPECT_NE(text.find("MIDlet-Name: OpenTTY\r\nMIDlet-Vendor: Mr Lima\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nMIDlet-Jar-URL: Other.jar\r\nMIDlet-Jar-Size: 61705\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("OpenTTY-J2ME.jar"), std::string::npos);
}

}  // namespace
