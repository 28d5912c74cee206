// Suites named on the command line: queued as Add queues them, or checked
// as the grid checks a row, with file problems told apart from verdicts.
#include "app/SuiteQueueing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/Uploader.h"
#include "tests/support/FakeView.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;

// Reads the whole fixture file in binary mode, so its bytes and line endings reach the test
// unchanged.
std::string FixtureFile(const std::string& extension) {
  std::ifstream in(testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME." + extension,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real suite under a name of its own, its descriptor changed by edit.
std::string CopyOfRealSuite(TempDir& dir, const std::string& name,
                            const std::function<std::string(std::string)>& edit) {
  // The archive is copied unedited before the edited descriptor, so only edit can break the
  // descriptor's match with it. The wrong-size case changes the declared size from 61705 to 61710
  // while the archive stays at 61705 bytes.
  dir.Write(name + ".jar", FixtureFile("jar"));
  return dir.Write(name + ".jad", edit(FixtureFile("jad")));
}

// Only the first occurrence of from is swapped, and from must occur in text: find would return
// npos, and replace throws std::out_of_range for that position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// An accepted suite gives code 0 and a rejected one gives its number, here 904. A file problem
// leaves the verdict code at 0 and sets FileProblem instead.
TEST(SuiteQueueing, CheckGivesTheVerdictOrTheFileProblem) {
  TempDir dir;
  const std::string good = CopyOfRealSuite(dir, "Good", [](std::string t) { return t; });
  const std::string wrongSize = CopyOfRealSuite(dir, "WrongSize", [](std::string t) {
    return Replaced(t, "MIDlet-Jar-Size: 61705", "MIDlet-Jar-Size: 61710");
  });
  // Only a descriptor is written, with no archive of the same name beside it, so the check stops
  // at the missing archive rather than at the verdict.
  const std::string noArchive = dir.Write("NoArchive.jad", FixtureFile("jad"));
  // A folder carries the descriptor's name and a real archive sits beside it, so the failure can
  // come only from opening the descriptor itself.
  std::filesystem::create_directory(dir.Path("Folder.jad"));
  dir.Write("Folder.jar", FixtureFile("jar"));
  struct Case {
    std::string Descriptor;
    int Code;
    // Text is matched as a prefix after "<descriptor>: ", so a reason may go on past it. The good
    // case, for example, continues with " the archive".
    std::string Text;  // the reason's start, or the file problem's
    bool FileProblem;
  };
  for (const Case& c : {
           Case{good, 0, "Handset should accept it: name, version, vendor and size match", false},
           Case{wrongSize, 904,
                "Handset would reject it: 904, the archive has 61705 bytes but the descriptor "
                "says 61710",
                false},
           Case{dir.Path("Missing.jad"), 0, "File not found", true},
           Case{noArchive, 0, "JAR archive not found", true},
           Case{dir.Path("Folder.jad"), 0, "Cannot open file \"" + dir.Path("Folder.jad"), true},
       }) {
    SCOPED_TRACE(c.Descriptor);
    const app::DescriptorCheck check = app::CheckDescriptor(c.Descriptor);
    EXPECT_EQ(check.FileProblem.has_value(), c.FileProblem);
    EXPECT_EQ(check.Verdict.Code, c.Code);
    const std::string line = app::CheckLine(c.Descriptor, check);
    // rfind with position 0 can only match at the start, so this checks that the line begins with
    // the path, ": " and the expected text.
    EXPECT_EQ(line.rfind(c.Descriptor + ": " + c.Text, 0), 0u) << line;
    // Every outcome, file problems included, must fit on one line of output.
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

// The tooltip's lines (reason, then warnings) become one line.
TEST(SuiteQueueing, CheckLineJoinsTheWarningsToTheReason) {
  TempDir dir;
  // A four-part version keeps the suite readable, as the first ASSERT requires, and still earns
  // warnings, as the second one requires.
  const std::string oddVersion = CopyOfRealSuite(dir, "Odd", [](std::string t) {
    return Replaced(t, "MIDlet-Version: 1.9.1", "MIDlet-Version: 1.9.1.4");
  });
  const app::DescriptorCheck check = app::CheckDescriptor(oddVersion);
  ASSERT_FALSE(check.FileProblem);
  ASSERT_FALSE(check.Verdict.Warnings.empty());
  // The expected line is path, ": " and the reason, then each warning after "; ". For example:
  // "<path>: <reason>; <warning 1>; <warning 2>".
  std::string expected = oddVersion + ": " + check.Verdict.Reason;
  for (const std::string& warning : check.Verdict.Warnings) {
    expected += "; " + warning;
  }
  EXPECT_EQ(app::CheckLine(oddVersion, check), expected);
}

// The log lines and refusals of the Add button, in order.
TEST(SuiteQueueing, QueueingANamedDescriptorLogsWhatAddLogs) {
  // The C locale pins the time text of log lines, though only the part after " - " is compared.
  std::setlocale(LC_ALL, "C");
  TempDir dir;
  const std::string good = CopyOfRealSuite(dir, "Good", [](std::string t) { return t; });
  const std::string noArchive = dir.Write("NoArchive.jad", FixtureFile("jad"));
  dir.Write("Huge.jar", "x");
  // The descriptor holds 2 MiB of filler, and queueing it throws instead of logging. The expected
  // messages hold no line for it.
  const std::string huge = dir.Write("Huge.jad", std::string(2 * 1024 * 1024, 'x'));
  testsupport::FakeView view;
  app::Uploader core(view);
  core.CreateQueue();
  // Expected order: Good is queued, NoArchive logs its problem and stays out, Huge throws, and
  // Good again is logged as a duplicate.
  app::QueueDescriptor(core, good);
  app::QueueDescriptor(core, noArchive);
  EXPECT_ANY_THROW(app::QueueDescriptor(core, huge));
  app::QueueDescriptor(core, good);
  // Drain runs whatever the dispatcher still holds, so every log line reaches view.LogLines before
  // they are read.
  core.Dispatcher().Drain();
  std::vector<std::string> messages;
  for (const std::string& line : view.LogLines) {
    // Strips the time prefix: find(" - ") + 3 points just past the separator.
    messages.push_back(line.substr(line.find(" - ") + 3));
  }
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Midlet added to file list", "JAR archive not found",
                                      "Midlet added to file list", "File already in list"}));
  // The queue holds archive paths, and Good.jar appears once despite being queued twice.
  EXPECT_EQ(core.QueueEntries(), std::vector<std::string>{dir.Path("Good.jar")});
}

}  // namespace
