/*
 * These tests check how TNetMimeTable maps file names to MIME types by their lower-cased
 * extension. They cover filling the table from its built-in list, either at construction or on the
 * first lookup miss, and replacing that fill with FillHandler. They also check AddEntry's
 * normalisation and refusals, overrides from a system type source, LoadPairs, and
 * ReadMimeTypesFile parsing a mime.types file.
 */
#include "http/TNetMimeTable.h"

#include <gtest/gtest.h>

#include "net/NetErrors.h"
#include "tests/support/TempDir.h"

namespace {

using namespace http;

// A table built only from the built-in list, whatever the machine knows.
FileTypeSource NoSystemTypes() {
  // A source with no entries, so the table's contents depend only on the built-in list and each
  // test gives the same counts on any machine.
  return [] { return std::vector<FileTypeEntry>{}; };
}

// Returns the ENetException message AddEntry threw, or an empty string when the entry was
// accepted; exceptions of other types propagate and fail the test.
std::string ErrorOf(TNetMimeTable& table, const std::string& ext, const std::string& type) {
  try {
    table.AddEntry(ext, type);
  } catch (const net::ENetException& e) {
    return e.what();
  }
  return "";
}

TEST(TNetMimeTable, TypeForFileLooksUpTheLowerCasedExtension) {
  // With true the table is filled at construction, so the counts below hold before any miss.
  TNetMimeTable table(true, NoSystemTypes());
  struct Case {
    const char* file;
    const char* type;
  };
  const Case cases[] = {
      {"PHOTO.JPG", "image/jpeg"},
      {"/srv/apps/game.jar.d/readme", "application/octet-stream"},  // dot in a folder only
      {"noextension", "application/octet-stream"},
      {"archive.unknownext", "application/octet-stream"},
      {"C:\\dir.x\\page.HTML", "text/html"},
      {"icon.xbm", "image/xbm"},  // the first of two built-in lines wins
      {"song.mjf", "audio/x-vnd.audioexplosion.mjuicemediafile"},  // stored lower-cased
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.TypeForFile(c.file), c.type) << c.file;
  }
  // Extensions and MimeTypes stay parallel lists of equal length, one type per extension.
  EXPECT_EQ(table.Extensions().Count(), 134);
  EXPECT_EQ(table.MimeTypes().Count(), 134);
}

TEST(TNetMimeTable, AddEntryNormalisesAndRefusesBadOrDuplicateEntries) {
  TNetMimeTable table(false, NoSystemTypes());
  table.AddEntry("JAD", "Text/Vnd.Sun.J2me.App-Descriptor");
  EXPECT_EQ(table.Extensions()[0], ".jad");
  EXPECT_EQ(table.MimeTypes()[0], "text/vnd.sun.j2me.app-descriptor");
  // ".JaD" is normalised to ".jad" before the duplicate check, so it collides with the entry added
  // from "JAD".
  EXPECT_EQ(ErrorOf(table, ".JaD", "text/plain"), "Extension already exits");
  EXPECT_EQ(ErrorOf(table, "", "text/plain"), "Extension is empty");
  EXPECT_EQ(ErrorOf(table, "txt", ""), "Mimetype is empty");
  EXPECT_EQ(table.Extensions().Count(), 1);
}

TEST(TNetMimeTable, TableWithoutAutoFillFillsOnFirstMiss) {
  TNetMimeTable table(false, NoSystemTypes());
  EXPECT_EQ(table.Extensions().Count(), 0);
  // The miss on the empty table triggers the built-in fill, and the lookup then finds gif.
  EXPECT_EQ(table.TypeForFile("a.gif"), "image/gif");
  EXPECT_EQ(table.Extensions().Count(), 134);
}

TEST(TNetMimeTable, FillHandlerReplacesTheBuiltInList) {
  TNetMimeTable table(false, NoSystemTypes());
  int calls = 0;
  table.FillHandler = [&calls](TNetMimeTable& t) {
    ++calls;
    if (t.Extensions().Count() == 0) {
      t.AddEntry("jar", "application/java-archive");
    }
  };
  EXPECT_EQ(table.TypeForFile("suite.jar"), "application/java-archive");
  EXPECT_EQ(table.TypeForFile("photo.jpg"), "application/octet-stream");
  // The handler runs on each miss, and photo.jpg misses too; its Count() check keeps that second
  // call from adding "jar" again, which AddEntry would refuse as a duplicate.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(table.Extensions().Count(), 1);
}

TEST(TNetMimeTable, SystemTypesOverrideBuiltInLinesAndAddNewOnes) {
  FileTypeSource source = [] {
    return std::vector<FileTypeEntry>{{"png", "image/png"},
                                      {".XBM", "image/x-xbitmap"},
                                      {"jad", "text/vnd.sun.j2me.app-descriptor"},
                                      {"jad", "text/x-later-wins"}};
  };
  TNetMimeTable table(true, source);
  EXPECT_EQ(table.TypeForFile("a.png"), "image/png");
  EXPECT_EQ(table.TypeForFile("a.xbm"), "image/x-xbitmap");
  EXPECT_EQ(table.TypeForFile("a.jad"), "text/x-later-wins");
  // Of the 134 built-in lines, png and xbm are overridden in place; only jad is new, giving 135,
  // and its second source line replaces the first.
  EXPECT_EQ(table.Extensions().Count(), 135);
  // An overridden built-in keeps its place in the table; a new one comes last.
  EXPECT_EQ(table.Extensions()[19], ".png");
  EXPECT_EQ(table.Extensions()[134], ".jad");
}

TEST(TNetMimeTable, LoadPairsKeepsFirstLineAndSkipsIncompleteLines) {
  TNetMimeTable table(false, NoSystemTypes());
  // TXT, txt and .txt all normalise to ".txt", so only the first is kept; an empty extension, a
  // missing separator or an empty type adds nothing, leaving 2 entries.
  table.LoadPairs({"TXT=text/plain", "txt=text/other", ".txt=text/third", "=text/none", "jad",
                   "jar=", "jar=application/java-archive"},
                  '=');
  ASSERT_EQ(table.Extensions().Count(), 2);
  EXPECT_EQ(table.TypeForFile("a.txt"), "text/plain");
  EXPECT_EQ(table.TypeForFile("a.jar"), "application/java-archive");
}

TEST(ReadMimeTypesFile, ReadsTypesWithTheirExtensions) {
  testsupport::TempDir dir;
  // Each line is a type followed by its extensions; comment lines, blank lines, trailing comments
  // and types without extensions give no entry, so html, htm, shtml and png make 4.
  const std::string path = dir.Write("mime.types",
                                     "# comment line\n"
                                     "text/html\t\thtml htm shtml\n"
                                     "application/x-empty\n"
                                     "\n"
                                     "image/png png # trailing comment\n");
  const std::vector<FileTypeEntry> entries = ReadMimeTypesFile(path);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].Extension, "html");
  EXPECT_EQ(entries[2].Extension, "shtml");
  EXPECT_EQ(entries[3].MimeType, "image/png");
  // A file that does not exist yields an empty list.
  EXPECT_TRUE(ReadMimeTypesFile(dir.Path("missing")).empty());
}

}  // namespace
