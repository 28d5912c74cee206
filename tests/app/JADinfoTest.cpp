/*
 * Tests ReadJADinfo, which takes an archive path, reads the descriptor whose path is the archive's
 * with its last three characters replaced by "jad", and returns its name, version and archive
 * size. The tests cover its line rules, the EInOutError it raises with a code and message for each
 * way opening fails, and the path and line helpers it is built on. The table cases write only the
 * descriptor and then ask with the archive's name, so each one also checks that the path is
 * derived this way.
 */
#include "app/JADinfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "base/Exception.h"
#include "tests/support/TempDir.h"

namespace {

using app::JADinfo;
using app::ReadJADinfo;
using testsupport::TempDir;

// One table row: a label that names the case, the descriptor's raw bytes, and the record expected
// from reading them.
struct DescriptorCase {
  const char* what;
  std::string bytes;
  JADinfo expected;
};

// Lets gtest show a failing row by its label instead of dumping the struct's bytes.
void PrintTo(const DescriptorCase& c, std::ostream* out) {
  *out << c.what;
}

class ReadJADinfoLines : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReadJADinfoLines, YieldsTheAttributesTheLineRulesLeave) {
  TempDir dir;
  dir.Write("Game.jad", GetParam().bytes);
  // Only Game.jad exists, so a result here shows the reader went from the .jar path to the
  // descriptor.
  EXPECT_EQ(ReadJADinfo(dir.Path("Game.jar")), GetParam().expected) << GetParam().what;
}

// A value far longer than any usual buffer, so a reader that cut lines at a fixed length would
// fail the last case.
const std::string kLong(100000, 'x');

// Some traces: in the lone-CR case the CRs are dropped, so the bytes form one line "MIDlet-Name:
// GameMIDlet-Version: 2" and Version stays empty. In the Ctrl-Z-inside-a-line case, "A" is kept,
// the rest of that line up to its CR LF is dropped, and the next line sets Version to 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadJADinfoLines,
    ::testing::Values(
        DescriptorCase{"LF line ends",
                       "MIDlet-Name: Game\nMIDlet-Version: 1.0\nMIDlet-Jar-Size: 1234\n",
                       {"Game", "1.0", "1234"}},
        DescriptorCase{"CR LF line ends give the same record",
                       "MIDlet-Name: Game\r\nMIDlet-Version: 1.0\r\nMIDlet-Jar-Size: 1234\r\n",
                       {"Game", "1.0", "1234"}},
        DescriptorCase{"no terminator after the last line",
                       "MIDlet-Name: Game\nMIDlet-Jar-Size: 1234",
                       {"Game", "", "1234"}},
        DescriptorCase{"a lone CR is dropped and the line goes on",
                       "MIDlet-Name: Ga\rme\rMIDlet-Version: 2\n",
                       {"GameMIDlet-Version: 2", "", ""}},
        DescriptorCase{"a repeated attribute: the last one wins",
                       "MIDlet-Version: 1.0\nMIDlet-Version: 2.0\n",
                       {"", "2.0", ""}},
        DescriptorCase{"keys match letter case exactly", "midlet-name: Game\n", {"", "", ""}},
        DescriptorCase{"a blank before the colon, a leading blank, no blank after the colon",
                       "MIDlet-Name : A\n MIDlet-Version: 1\nMIDlet-Jar-Size:9\n",
                       {"", "", ""}},
        DescriptorCase{"inner and trailing blanks stay in the value",
                       "MIDlet-Jar-Size: 120 345 \n",
                       {"", "", "120 345 "}},
        DescriptorCase{
            "a further \": \" belongs to the value", "MIDlet-Name: b: c\n", {"b: c", "", ""}},
        DescriptorCase{"an empty value", "MIDlet-Name: \n", {"", "", ""}},
        DescriptorCase{"an empty file", "", {"", "", ""}},
        DescriptorCase{"Ctrl-Z at a line start ends the file",
                       "MIDlet-Name: A\n\x1aMIDlet-Version: 2\nMIDlet-Jar-Size: 3\n",
                       {"A", "", ""}},
        DescriptorCase{"Ctrl-Z inside a line ends that line only",
                       "MIDlet-Name: A\x1aMIDlet-Version: 9\r\nMIDlet-Version: 2\n",
                       {"A", "2", ""}},
        DescriptorCase{"Ctrl-Z as the very first byte", "\x1aMIDlet-Name: A\n", {"", "", ""}},
        DescriptorCase{"lines of any length",
                       "MIDlet-Name: " + kLong + "\nMIDlet-Version: 3\n",
                       {kLong, "3", ""}}));

TEST(ReadJADinfo, ReadsTheRealSuiteWithCrLfLines) {
  // The shipped descriptor uses CR LF line ends, so this checks the same rules on a real file
  // rather than on written text.
  std::string archive = testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME.jar";
  EXPECT_EQ(ReadJADinfo(archive), (JADinfo{"OpenTTY", "1.9.1", "61705"}));
}

TEST(ReadJADinfo, EmptyPathGivesAnEmptyRecordWithoutTouchingTheDisk) {
  EXPECT_EQ(ReadJADinfo(""), JADinfo{});
}

// Fails the test if the call returns. Other exception types are not caught, so they fail it too.
// For an EInOutError, both the numeric code and the text built from it must match.
void ExpectIoError(const std::string& archivePath, int code, const std::string& message) {
  try {
    ReadJADinfo(archivePath);
    ADD_FAILURE() << "no error for " << archivePath;
  } catch (const base::EInOutError& error) {
    EXPECT_EQ(error.ErrorCode, code);
    EXPECT_EQ(error.message(), message);
  }
}

TEST(ReadJADinfo, RaisesTheIoErrorOfEachWayOpeningFails) {
  TempDir dir;
  // A missing file and a missing folder both give code 2. A path through a regular file gives code
  // 3, and a descriptor that is a folder gives code 5.
  ExpectIoError(dir.Path("Missing.jar"), 2, "File not found");
  ExpectIoError(dir.Path("NoFolder/Game.jar"), 2, "File not found");
  dir.Write("File", "");
  ExpectIoError(dir.Path("File/Game.jar"), 3, "Invalid filename");
  std::filesystem::create_directory(dir.Path("Folder.jad"));
  ExpectIoError(dir.Path("Folder.jar"), 5, "File access denied");

  // Another program holding the descriptor for writing keeps it from being read.
  std::string locked = dir.Write("Locked.jad", "MIDlet-Name: A\n");
  // Opens the descriptor for writing and takes a non-blocking exclusive flock. The read fails with
  // code 32 while the lock is held, so the reader is shown to respect this advisory lock.
  int writer = ::open(locked.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  ExpectIoError(dir.Path("Locked.jar"), 32, "I/O error 32");
  ::close(writer);
  // Once the lock is released, the same file reads normally, so the earlier failure came from the
  // lock alone.
  EXPECT_EQ(ReadJADinfo(dir.Path("Locked.jar")).Name, "A");
}

TEST(InOutError, MessageFollowsTheCode) {
  // Codes with no text of their own, such as 32 and 0, fall back to "I/O error" followed by the
  // number.
  const std::pair<int, const char*> table[] = {{2, "File not found"},
                                               {3, "Invalid filename"},
                                               {4, "Too many open files"},
                                               {5, "File access denied"},
                                               {100, "Read beyond end of file"},
                                               {101, "Disk full"},
                                               {106, "Invalid numeric input"},
                                               {32, "I/O error 32"},
                                               {0, "I/O error 0"}};
  for (const auto& [code, message] : table) {
    base::EInOutError error(code);
    EXPECT_EQ(error.message(), message);
    EXPECT_EQ(error.ErrorCode, code);
  }
}

TEST(DescriptorPaths, ReplaceTheLastThreeCharactersWhateverTheyAre) {
  struct Case {
    const char* path;
    const char* descriptor;
    const char* archive;
  };
  // Trace: "C:\\apps\\game" has no extension, so its last three characters "ame" are replaced,
  // giving "gjad" and "gjar". Inputs of three characters or fewer, including the empty one, become
  // just "jad" or "jar".
  const Case table[] = {
      {"C:\\apps\\Game.jar", "C:\\apps\\Game.jad", "C:\\apps\\Game.jar"},
      {"/home/u/Game.jad", "/home/u/Game.jad", "/home/u/Game.jar"},
      {"C:\\apps\\game", "C:\\apps\\gjad", "C:\\apps\\gjar"},
      {"ab", "jad", "jar"},
      {"abc", "jad", "jar"},
      {"", "jad", "jar"},
  };
  for (const Case& c : table) {
    EXPECT_EQ(app::DescriptorPathOf(c.path), c.descriptor) << c.path;
    EXPECT_EQ(app::ArchivePathOf(c.path), c.archive) << c.path;
  }
}

TEST(BareFileName, TakesWhatFollowsTheLastBackslashOrSlash) {
  // Both separators count and may be mixed. A drive colon is not a separator, so "C:Game.jar"
  // stays whole, and a trailing slash leaves an empty name.
  const std::pair<const char*, const char*> table[] = {{"C:\\apps\\Game.jar", "Game.jar"},
                                                       {"/home/u/Game.jar", "Game.jar"},
                                                       {"C:\\a/b\\Game.jar", "Game.jar"},
                                                       {"/a\\b/Game.jar", "Game.jar"},
                                                       {"Game.jar", "Game.jar"},
                                                       {"C:Game.jar", "C:Game.jar"},
                                                       {"dir/", ""},
                                                       {"", ""}};
  for (const auto& [path, name] : table) {
    EXPECT_EQ(app::BareFileName(path), name) << path;
  }
}

TEST(LineKeyAndValue, SplitAtTheFirstColonBlank) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  };
  // The split needs a colon followed by a blank. "a:b" has none, so key and value are both empty.
  // Only the first ": " splits, so "a: b: c" keeps "b: c" as the value.
  const Case table[] = {{"MIDlet-Name: Space Game", "MIDlet-Name", "Space Game"},
                        {"a: b: c", "a", "b: c"},
                        {"a:b", "", ""},
                        {": x", "", "x"},
                        {"key: ", "key", ""},
                        {"", "", ""}};
  for (const Case& c : table) {
    EXPECT_EQ(app::LineKey(c.line), c.key) << c.line;
    EXPECT_EQ(app::LineValue(c.line), c.value) << c.line;
  }
}

}  // namespace
