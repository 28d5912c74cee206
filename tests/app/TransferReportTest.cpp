// The JSON report of a window-less run: suites with their verdicts, the
// transfers matched to them, and text that stays valid JSON whatever bytes
// a path holds.
#include "app/TransferReport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// The report is given the fixture's path, not its contents, so the JSON must echo this exact path
// text.
std::string RealSuite(const std::string& extension) {
  return testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME." + extension;
}

// 2026-12-13T06:50:01.250Z
const std::chrono::system_clock::time_point kStart =
    std::chrono::system_clock::time_point(std::chrono::seconds(1797144601)) + 250ms;

// Each case pairs raw text with the full quoted literal JsonString must return.
TEST(TransferReport, JsonStringEscapesWhatJsonRequires) {
  struct Case {
    std::string Text;
    std::string Json;
  };
  for (const Case& c : {
           Case{"plain /path/Game.jad", "\"plain /path/Game.jad\""},
           Case{"quote \" backslash \\", "\"quote \\\" backslash \\\\\""},
           Case{"tab\tline\nend\x7f", "\"tab\\u0009line\\u000aend\\u007f\""},
           Case{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb1",
                "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb1\""},
           // Not UTF-8: each byte as the Latin-1 character of its number.
           Case{"caf\xe9", "\"caf\xc3\xa9\""},
           Case{"\xc3", "\"\xc3\x83\""},                          // a sequence cut short
           Case{"\xed\xa0\x80", "\"\xc3\xad\xc2\xa0\xc2\x80\""},  // a surrogate
           Case{"\xc0\xaf", "\"\xc3\x80\xc2\xaf\""},              // an overlong slash
       }) {
    EXPECT_EQ(app::JsonString(c.Text), c.Json) << c.Text;
  }
}

// One suite, one archive transfer reported twice as it progresses, and two descriptor transfers,
// only one of which names that suite.
TEST(TransferReport, ListsEachSuiteWithItsVerdictAndTransfersInOrder) {
  app::TransferReport report;
  report.AddSuite(RealSuite("jad"), RealSuite("jar"));

  app::Transfer archive;
  archive.ArchivePath = RealSuite("jar");
  archive.ClientAddress = "127.0.0.1";
  archive.UserAgent = "Handset";
  archive.BytesTotal = 61705;
  archive.BytesSent = 12288;
  archive.Started = kStart + 2s;
  report.AddArchiveTransfer(archive);  // still sending: not recorded
  archive.Outcome = app::TransferOutcome::Failed;
  archive.Reason = "Socket Error # 10054";
  archive.QueuedAgain = true;
  // The same transfer is reported again, now failed. Only this report appears, carrying its reason
  // and queuedAgain.
  report.AddArchiveTransfer(archive);

  app::DescriptorTransfer descriptor;
  descriptor.DescriptorPath = RealSuite("jad");
  descriptor.ClientAddress = "127.0.0.1";
  descriptor.UserAgent = "Handset";
  descriptor.BytesSent = descriptor.BytesTotal = 385;
  descriptor.Started = kStart;
  descriptor.Duration = 3ms;
  report.AddDescriptorTransfer(descriptor);
  // Transfers attach to suites by descriptor path. This one names no suite, so the final checks
  // expect it to be absent.
  descriptor.DescriptorPath = "/elsewhere/Other.jad";  // no suite of that name
  report.AddDescriptorTransfer(descriptor);

  // The checks below search for exact fragments, so they depend on Json's indentation and key
  // order as well as its values.
  const std::string json = report.Json();
  EXPECT_NE(json.find("\"descriptor\": \"" + RealSuite("jad") + "\",\n      \"archive\": \"" +
                      RealSuite("jar") +
                      "\",\n      \"name\": \"OpenTTY\",\n      \"version\": \"1.9.1\",\n"
                      "      \"verdict\": {\"accepted\": true, \"code\": 0, \"reason\": "
                      "\"Handset should accept it: name, version, vendor and size match the "
                      "archive\", \"warnings\": []},"),
            std::string::npos)
      << json;
  // The descriptor transfer starts at kStart and the archive at kStart + 2s, so their start fields
  // differ by two seconds and keep the milliseconds.
  const std::size_t first = json.find(
      "{\"file\": \"descriptor\", \"client\": \"127.0.0.1\", \"userAgent\": \"Handset\", "
      "\"bytesSent\": 385, \"bytesTotal\": 385, \"start\": \"2026-12-13T06:50:01.250Z\", "
      "\"durationMs\": 3, \"result\": \"complete\"}");
  // The fragment ends at durationMs, whose value is left unchecked. Unlike the descriptor's entry,
  // the archive entry carries firstByte.
  const std::size_t second = json.find(
      "{\"file\": \"archive\", \"client\": \"127.0.0.1\", \"userAgent\": \"Handset\", "
      "\"bytesSent\": 12288, \"bytesTotal\": 61705, \"firstByte\": 0, \"start\": "
      "\"2026-12-13T06:50:03.250Z\", \"durationMs\": ");
  // Both positions must be found before they are compared, or npos would distort the ordering
  // check.
  ASSERT_NE(first, std::string::npos) << json;
  ASSERT_NE(second, std::string::npos) << json;
  EXPECT_LT(first, second);  // by start, not by the order heard
  // The search starts at the archive entry, so the failed result and its reason are tied to that
  // entry.
  EXPECT_NE(json.find("\"result\": \"failed\", \"reason\": \"Socket Error # 10054\", "
                      "\"queuedAgain\": true}",
                      second),
            std::string::npos);
  EXPECT_EQ(json.find("Other.jad"), std::string::npos);
  EXPECT_EQ(json.find("\"bytesSent\": 0"), std::string::npos);  // the Sending update
}

// An empty report is still an object, with an empty suites array and a trailing newline.
TEST(TransferReport, AReportWithoutSuitesIsStillJson) {
  EXPECT_EQ(app::TransferReport().Json(), "{\n  \"suites\": []\n}\n");
}

// WriteTo writes exactly the text Json returns. A missing parent folder is not created; it becomes
// an exception that quotes the path and adds the system's error text.
TEST(TransferReport, WritesTheFileOrSaysWhyNot) {
  testsupport::TempDir dir;
  app::TransferReport report;
  report.WriteTo(dir.Path("report.json"));
  std::ifstream in(dir.Path("report.json"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), report.Json());

  const std::string unwritable = dir.Path("no-such-folder/report.json");
  try {
    report.WriteTo(unwritable);
    // FAIL returns from the test, so reaching it means WriteTo did not throw.
    FAIL() << "no error";
  } catch (const std::exception& error) {
    EXPECT_STREQ(
        error.what(),
        ("Cannot write the report \"" + unwritable + "\": No such file or directory").c_str());
  }
}

}  // namespace
