/*
 * Tests CheckSuiteFiles, which predicts whether a handset accepts a suite by comparing its
 * descriptor with its archive, and the caching SuiteCheck built on it. A verdict holds a code, a
 * reason text and a list of warnings, and code 0 means accepted. Each table case copies the
 * shipped suite into a temporary folder through Suite, alters the descriptor text or the archive,
 * writes the descriptor and then checks. The cache tests count FileReads to show when files are
 * read again: after a change of stamps, and across threads.
 */
#include "app/SuiteCheck.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/TempDir.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang reports the thread sanitizer through __has_feature, while GCC defines __SANITIZE_THREAD__.
// Either one enables the suppression below.
#define SUITE_CHECK_TEST_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(SUITE_CHECK_TEST_TSAN)
// libzip converts entry times with mktime, which resets glibc's time zone
// under a lock that the thread sanitizer cannot see (glibc is not built with
// it). Added to whatever suppressions file the run names.
extern "C" const char* __tsan_default_suppressions() {
  // Suppression rules go one per line, as a kind followed by a function name.
  return "race:tzset_internal\n";
}
#endif

namespace {

using app::AttributeList;
using app::SuiteVerdict;
using testsupport::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The reason text every accepted verdict carries alongside code 0.
const std::string kAccepted =
    "Handset should accept it: name, version, vendor and size match the archive";

std::string RealSuite(const std::string& extension) {
  return testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME." + extension;
}

// Reads the whole file in binary mode so line ends and other bytes come back unchanged.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes a ZIP archive of the entries (name, bytes), deflated, with libzip.
void WriteZip(const std::string& path, const AttributeList& entries) {
  int error = 0;
  // Owned through zip_discard, so an ASSERT that returns early frees the archive without writing
  // the file.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
      zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error), &zip_discard);
  ASSERT_TRUE(archive) << "libzip error " << error;
  for (const auto& [name, bytes] : entries) {
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> source(
        zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0), &zip_source_free);
    ASSERT_TRUE(source);
    // ZIP_FL_ENC_RAW stores the entry name's bytes as given.
    ASSERT_GE(zip_file_add(archive.get(), name.c_str(), source.get(), ZIP_FL_ENC_RAW), 0);
    source.release();  // the archive owns it now
  }
  // The file is written here. On failure the pointer still owns the archive, so zip_discard frees
  // it.
  ASSERT_EQ(zip_close(archive.get()), 0);
  archive.release();  // closed and freed
}

// The manifest of a small stand-in for the real suite.
const std::string kManifest =
    "Manifest-Version: 1.0\r\nMIDlet-1: OpenTTY,/java/bin/icon.png,OpenTTY\r\n"
    "MIDlet-Name: OpenTTY\r\nMIDlet-Vendor: Mr Lima\r\nMIDlet-Version: 1.9.1\r\n";

// A copy of the real suite in a temporary folder that a case alters: the
// descriptor is edited as text, the archive copied or replaced.
class Suite {
 public:
  // The descriptor is kept as text in memory and written to disk only by WriteDescriptor, so case
  // edits pile up first. The archive is copied at once.
  Suite() : Descriptor(FileText(RealSuite("jad"))) { fs::copy_file(RealSuite("jar"), Archive()); }

  std::string Archive() const { return Dir.Path("Game.jar"); }
  std::string DescriptorPath() const { return Dir.Path("Game.jad"); }

  // Sets the attribute's line in the descriptor (appended when absent).
  void Set(const std::string& name, const std::string& value) {
    // Removing the old line first keeps a single line per attribute. The new line goes at the end
    // with an LF end.
    Drop(name);
    Descriptor += name + ": " + value + "\n";
  }
  void Drop(const std::string& name) {
    std::size_t at = Descriptor.find(name + ": ");
    if (at != std::string::npos) {
      // Erases through the line's '\n', so a CR before it goes too. Only the first match is
      // removed.
      Descriptor.erase(at, Descriptor.find('\n', at) + 1 - at);
    }
  }
  // Replaces the archive; the descriptor's size then follows it.
  void ArchiveBytes(const std::string& bytes) {
    Dir.Write("Game.jar", bytes);
    // Keeping the stated size equal to the new archive stops the size check from hiding the check
    // a case aims at.
    FitSize();
  }
  void ArchiveEntries(const AttributeList& entries) {
    WriteZip(Archive(), entries);
    FitSize();
  }
  // Overwrites a 4-byte field of the archive's first entry in both of its
  // headers: local offset 14 is the CRC, 22 the size; the central header has
  // each 2 bytes further on.
  void PatchFirstEntry(std::size_t localOffset, std::uint32_t value) {
    // Each signature's first occurrence is taken to be the first entry's header. The value is
    // written little-endian, lowest byte first, so 0x12345678 is stored as 78 56 34 12.
    std::string bytes = FileText(Archive());
    for (auto [signature, offset] :
         {std::pair{"PK\3\4", localOffset}, std::pair{"PK\1\2", localOffset + 2}}) {
      std::size_t at = bytes.find(signature) + offset;
      for (int shift = 0; shift < 32; shift += 8) {
        bytes[at++] = static_cast<char>((value >> shift) & 0xff);
      }
    }
    // The length is unchanged, so the fitted size stays the same.
    ArchiveBytes(bytes);
  }
  void FitSize() { Set("MIDlet-Jar-Size", std::to_string(fs::file_size(Archive()))); }

  // The descriptor file is then never created, for the missing-descriptor case.
  void LeaveOutDescriptor() { Written = false; }

  void WriteDescriptor() const {
    if (Written) {
      Dir.Write("Game.jad", Descriptor);
    }
  }

 private:
  TempDir Dir;
  std::string Descriptor;
  bool Written = true;
};

TEST(SuiteCheck, TheRealSuitePassesReadInPlace) {
  // Reads the fixture files where they are, without a copy, as the baseline every table case
  // alters.
  SuiteVerdict verdict = app::CheckSuiteFiles(RealSuite("jad"), RealSuite("jar"));
  EXPECT_EQ(verdict, (SuiteVerdict{0, kAccepted, {}}));
  EXPECT_FALSE(verdict.Rejected());
}

struct SuiteCase {
  const char* what;
  std::function<void(Suite&)> alter;
  int code;
  std::string reason;
  std::vector<std::string> warnings;
};

void PrintTo(const SuiteCase& c, std::ostream* out) {
  *out << c.what;
}

class SuiteCheckTable : public ::testing::TestWithParam<SuiteCase> {};

// The order is alter, write, check: the descriptor edits exist only in memory until
// WriteDescriptor runs.
TEST_P(SuiteCheckTable, PredictsTheHandsetsAnswer) {
  Suite suite;
  GetParam().alter(suite);
  suite.WriteDescriptor();
  SuiteVerdict verdict = app::CheckSuiteFiles(suite.DescriptorPath(), suite.Archive());
  EXPECT_EQ(verdict.Code, GetParam().code);
  EXPECT_EQ(verdict.Reason, GetParam().reason);
  EXPECT_EQ(verdict.Warnings, GetParam().warnings);
}

// Builds a rejection reason with its code, in the form the checker writes it.
std::string Rejected(int code, const std::string& reason) {
  return "Handset would reject it: " + std::to_string(code) + ", " + reason;
}

// The filler alone is kMaxManifestBytes long, so the whole manifest is over the limit whatever its
// header lines add.
const std::string kBigManifest =
    kManifest + "Filler: " + std::string(app::JarManifest::kMaxManifestBytes, 'x') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SuiteCheckTable,
    ::testing::Values(
        SuiteCase{"the unaltered copy", [](Suite&) {}, 0, kAccepted, {}},
        SuiteCase{"size off by one",
                  [](Suite& s) { s.Set("MIDlet-Jar-Size", "61706"); },
                  904,
                  Rejected(904, "the archive has 61705 bytes but the descriptor says 61706"),
                  {}},
        SuiteCase{"version differs from the manifest",
                  [](Suite& s) { s.Set("MIDlet-Version", "1.9.2"); },
                  905,
                  Rejected(905,
                           "the descriptor says MIDlet-Version \"1.9.2\" but the archive's "
                           "manifest says \"1.9.1\""),
                  {}},
        SuiteCase{"vendor missing from the descriptor",
                  [](Suite& s) { s.Drop("MIDlet-Vendor"); },
                  906,
                  Rejected(906, "the descriptor has no MIDlet-Vendor"),
                  {}},
        SuiteCase{"every missing attribute is named, an empty value counts as missing",
                  [](Suite& s) {
                    // The name is set to a blank, which counts as missing. Missing names are
                    // listed in a fixed order, name before URL.
                    s.Drop("MIDlet-Jar-URL");
                    s.Set("MIDlet-Name", " ");
                  },
                  906,
                  Rejected(906, "the descriptor has no MIDlet-Name and no MIDlet-Jar-URL"),
                  {}},
        SuiteCase{
            "a size that is not a number",
            [](Suite& s) { s.Set("MIDlet-Jar-Size", "61 705"); },
            906,
            Rejected(906, "the descriptor's MIDlet-Jar-Size \"61 705\" is not a number of bytes"),
            {}},
        SuiteCase{"archive replaced by text of the stated size",
                  [](Suite& s) { s.ArchiveBytes("This is not an archive.\n"); },
                  907,
                  Rejected(907, "the archive is not a readable ZIP/JAR file (Not a zip archive)"),
                  {}},
        SuiteCase{"archive replaced by text of another size: the size is met first",
                  [](Suite& s) {
                    // The text is 24 bytes, and the stated size is set back to 61705, the real
                    // archive's size. The size mismatch is reported before the archive is found
                    // unreadable.
                    s.ArchiveBytes("This is not an archive.\n");
                    s.Set("MIDlet-Jar-Size", "61705");
                  },
                  904,
                  Rejected(904, "the archive has 24 bytes but the descriptor says 61705"),
                  {}},
        SuiteCase{"archive without a manifest",
                  [](Suite& s) {
                    // A valid ZIP whose only entry is a class file, so opening works but no
                    // manifest is found.
                    s.ArchiveEntries({{"OpenTTY.class", "code"}});
                  },
                  907,
                  Rejected(907, "the archive has no META-INF/MANIFEST.MF"),
                  {}},
        SuiteCase{
            "manifest above the size a check reads",
            [](Suite& s) {
              // The entry honestly states its large size.
              s.ArchiveEntries({{"META-INF/MANIFEST.MF", kBigManifest}, {"OpenTTY.class", "code"}});
            },
            907,
            Rejected(907, "the archive's META-INF/MANIFEST.MF is larger than 4 MiB"),
            {}},
        SuiteCase{
            "manifest that states a small size but inflates beyond the limit",
            [](Suite& s) {
              s.ArchiveEntries({{"META-INF/MANIFEST.MF", kBigManifest}, {"OpenTTY.class", "code"}});
              // Offset 22 of the local header is the size field. Stating 100 while the data
              // inflates far past the limit shows the limit is enforced on the inflated bytes, not
              // only on the stated size.
              s.PatchFirstEntry(22, 100);
            },
            907,
            Rejected(907, "the archive's META-INF/MANIFEST.MF is larger than 4 MiB"),
            {}},
        SuiteCase{
            "manifest whose data does not match its checksum",
            [](Suite& s) {
              s.ArchiveEntries({{"META-INF/MANIFEST.MF", kManifest}, {"OpenTTY.class", "code"}});
              // A wrong checksum on otherwise valid data. The manifest must be read through to the
              // end for the CRC error to show.
              s.PatchFirstEntry(14, 0x12345678);
            },
            907,
            Rejected(907, "the archive's META-INF/MANIFEST.MF cannot be read (CRC error)"),
            {}},
        SuiteCase{"archive missing",
                  [](Suite& s) { fs::remove(s.Archive()); },
                  907,
                  Rejected(907, "the archive cannot be read (File not found)"),
                  {}},
        SuiteCase{"descriptor missing",
                  [](Suite& s) { s.LeaveOutDescriptor(); },
                  906,
                  Rejected(906, "the descriptor cannot be read (File not found)"),
                  {}},
        SuiteCase{"signed suite with one attribute differing from the manifest",
                  [](Suite& s) {
                    // The presence of this attribute makes the suite count as signed. Its value is
                    // not checked here.
                    s.Set("MIDlet-Jar-RSA-SHA1", "c2lnbmF0dXJl");
                    // Differs from the manifest's description. Only a signed suite is rejected for
                    // that, as the next case shows.
                    s.Set("MIDlet-Description", "Terminal emulator");
                  },
                  905,
                  Rejected(905,
                           "the suite is signed and the descriptor says MIDlet-Description "
                           "\"Terminal emulator\" but the archive's manifest says \"Terminal "
                           "Emulator for J2ME\""),
                  {}},
        SuiteCase{"unsigned suite: the descriptor may differ outside name, version and vendor",
                  [](Suite& s) { s.Set("MIDlet-Description", "Terminal emulator"); },
                  0,
                  kAccepted,
                  {}},
        SuiteCase{"blanks around values do not count",
                  [](Suite& s) { s.Set("MIDlet-Vendor", "Mr Lima \t"); },
                  0,
                  kAccepted,
                  {}},
        SuiteCase{"manifest with continuation lines and every kind of line end",
                  [](Suite& s) {
                    // Trace: " TTY" continues the previous line, giving "OpenTTY". In
                    // "MIDlet-Ven\r dor" the lone CR ends the line and " dor" continues it, giving
                    // "MIDlet-Vendor". The blank line ends the main section, so the later
                    // "MIDlet-Name: Other" is ignored.
                    s.ArchiveEntries({{"META-INF/MANIFEST.MF",
                                       "MIDlet-Name: Open\r\n TTY\nMIDlet-Ven\r dor: Mr Lima\r"
                                       "MIDlet-Version: 1.9.1\r\n\r\nMIDlet-Name: Other\r\n"},
                                      {"OpenTTY.class", "code"}});
                  },
                  0,
                  kAccepted,
                  {}},
        SuiteCase{"manifest without the vendor",
                  [](Suite& s) {
                    // A vendor in the descriptor that the manifest lacks is a mismatch, code 905,
                    // not a missing attribute.
                    s.ArchiveEntries(
                        {{"META-INF/MANIFEST.MF", "MIDlet-Name: OpenTTY\nMIDlet-Version: 1.9.1\n"},
                         {"OpenTTY.class", "code"}});
                  },
                  905,
                  Rejected(905,
                           "the descriptor says MIDlet-Vendor \"Mr Lima\" but the archive's "
                           "manifest has no MIDlet-Vendor"),
                  {}},
        SuiteCase{"version of four numbers in both files",
                  [](Suite& s) {
                    // Both files agree, so the suite is accepted. The four-part version adds only
                    // a warning.
                    s.Set("MIDlet-Version", "1.0.0.1");
                    s.ArchiveEntries({{"META-INF/MANIFEST.MF",
                                       "MIDlet-Name: OpenTTY\r\nMIDlet-Vendor: Mr Lima\r\n"
                                       "MIDlet-Version: 1.0.0.1\r\n"},
                                      {"OpenTTY.class", "code"}});
                  },
                  0,
                  kAccepted,
                  {"MIDlet-Version \"1.0.0.1\" is not one to three numbers separated by dots "
                   "(like 1.2.3); a handset may refuse it or misjudge updates"}},
        SuiteCase{"a MIDlet class that is not in the archive",
                  [](Suite& s) { s.Set("MIDlet-2", "Shell, , org.opentty.Shell"); },
                  0,
                  kAccepted,
                  {"MIDlet-2 names the class org.opentty.Shell, but the archive has no "
                   "org/opentty/Shell.class"}},
        SuiteCase{"warnings stay beside a rejection; the manifest's MIDlets count too",
                  [](Suite& s) {
                    // This archive has only a manifest, so the class that MIDlet-1 names is
                    // absent. MIDlet-2 has a single field, so it names no class.
                    s.ArchiveEntries({{"META-INF/MANIFEST.MF", kManifest + "MIDlet-2: X\r\n"}});
                    s.Set("MIDlet-Version", "2.0");
                  },
                  905,
                  Rejected(905,
                           "the descriptor says MIDlet-Version \"2.0\" but the archive's "
                           "manifest says \"1.9.1\""),
                  {"MIDlet-1 names the class OpenTTY, but the archive has no OpenTTY.class",
                   "MIDlet-2 names no class"}}));

// The cache: a suite whose files keep their stamps is answered without
// reading them; a touched file is read again and its new verdict returned.
TEST(SuiteCheckCache, AnUnchangedSuiteIsNotReadAgainATouchedOneIs) {
  Suite suite;
  // Moves the version line to the end in the form the later edit writes, so changing "1.9.1" to
  // "1.9.2" keeps the descriptor's size.
  suite.Set("MIDlet-Version", "1.9.1");  // its line as the edit below writes it
  suite.WriteDescriptor();
  app::SuiteCheck check;
  EXPECT_EQ(check.Check(suite.Archive()).Reason, kAccepted);
  // Unchanged stamps, so this is answered from the cache and the read count stays at one.
  EXPECT_EQ(check.Check(suite.Archive()).Reason, kAccepted);
  EXPECT_EQ(check.FileReads(), 1u);

  // A later modification time on the archive alone is enough to cause a fresh read.
  fs::last_write_time(suite.Archive(), fs::last_write_time(suite.Archive()) + 2s);
  EXPECT_EQ(check.Check(suite.Archive()).Reason, kAccepted);
  EXPECT_EQ(check.FileReads(), 2u);

  // Same size and the old modification time: the change time still tells.
  auto modified = fs::last_write_time(suite.DescriptorPath());
  auto descriptorSize = fs::file_size(suite.DescriptorPath());
  suite.Set("MIDlet-Version", "1.9.2");
  suite.WriteDescriptor();
  // Size and modification time now match the cached ones. Writing the file still moved its change
  // time, which the test cannot set back, and that forces the read.
  fs::last_write_time(suite.DescriptorPath(), modified);
  ASSERT_EQ(fs::file_size(suite.DescriptorPath()), descriptorSize);
  EXPECT_EQ(check.Check(suite.Archive()).Code, 905);
  EXPECT_EQ(check.FileReads(), 3u);
}

TEST(SuiteCheckCache, ManyThreadsGetTheSameVerdict) {
  Suite suite;
  // A size that can never match gives every thread the same 904 verdict to compare.
  suite.Set("MIDlet-Jar-Size", "1");
  suite.WriteDescriptor();
  app::SuiteCheck check;
  std::vector<std::thread> threads;
  std::vector<SuiteVerdict> verdicts(4);
  for (SuiteVerdict& verdict : verdicts) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        verdict = check.Check(suite.Archive());
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const SuiteVerdict& verdict : verdicts) {
    EXPECT_EQ(verdict.Code, 904);
  }
  // Eighty calls across four threads need at most one read per thread, so the cache is shared
  // rather than bypassed.
  EXPECT_LE(check.FileReads(), verdicts.size());
}

// The server answers every path holding ".jad" with the descriptor, so an
// archive named like that never reaches the handset, however sound it is.
TEST(SuiteCheck, AnArchiveWhoseNameHoldsJadIsRejected) {
  TempDir dir;
  const std::string fixtures = testsupport::FixturesDir() + "/opentty/";
  // The name holds ".jad" before its extension, which leads to rejection even though the files are
  // the sound fixture suite.
  fs::copy_file(fixtures + "OpenTTY-J2ME.jar", dir.Path("game.jad.jar"));
  fs::copy_file(fixtures + "OpenTTY-J2ME.jad", dir.Path("game.jad.jad"));
  const SuiteVerdict verdict =
      app::CheckSuiteFiles(dir.Path("game.jad.jad"), dir.Path("game.jad.jar"));
  EXPECT_EQ(verdict.Code, 907);
  EXPECT_EQ(verdict.Reason, Rejected(907,
                                     "the archive's name \"game.jad.jar\" holds \".jad\", "
                                     "so the handset's request for it would get the "
                                     "descriptor again"));
}

}  // namespace
