/*
 * Tests the base stream classes. An in-memory string stream reads, writes and seeks like a file.
 * TFileStream is a read-only file stream whose sharing mode decides which other openers of the
 * same path are refused, and whose open failures throw EFOpenError naming the path and the reason.
 */
#include "base/TStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

using base::FileShare;
using base::TFileStream;
using testsupport::TempDir;

TEST(MemoryStream, WritesReadsAndSeeksLikeAFile) {
  base::TStringStream stream;
  stream.WriteText("hello world");
  EXPECT_EQ(stream.Size(), 11);
  stream.SetPosition(6);
  char word[5];
  stream.ReadBuffer(word, 5);
  EXPECT_EQ(std::string(word, 5), "world");
  // Read returns how many bytes it got, here 0 at the end, while ReadBuffer throws when it cannot
  // fill the buffer.
  EXPECT_EQ(stream.Read(word, 5), 0u);
  EXPECT_THROW(stream.ReadBuffer(word, 1), base::EReadError);
  stream.SetPosition(0);
  // Writing at position 0 overwrites the first byte in place, and the size stays 11.
  stream.WriteText("J");
  EXPECT_EQ(stream.DataString(), "Jello world");
}

TEST(FileStream, ReadsTheRealArchiveWhole) {
  TFileStream archive(testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME.jar", FileShare::DenyAll);
  EXPECT_EQ(archive.Size(), 61705);
  base::TMemoryStream copy;
  // A count of 0 copies the whole source stream, as the returned 61705 shows.
  EXPECT_EQ(copy.CopyFrom(archive, 0), 61705);
  EXPECT_EQ(copy.Memory().substr(0, 2), "PK");
}

TEST(FileStream, OpenFailureNamesThePathAndTheSystemText) {
  TempDir dir;
  std::string missing = dir.Path("Missing.jar");
  try {
    TFileStream stream(missing, FileShare::DenyWrite);
    ADD_FAILURE() << "opened a missing file";
  } catch (const base::EFOpenError& error) {
    EXPECT_EQ(error.message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
}

// Only regular files open, and a FIFO with no writer does not hold the
// opener up: it is refused at once, as a device or a folder is.
TEST(FileStream, OnlyRegularFilesOpenAndNoneWaits) {
  TempDir dir;
  const std::string fifo = dir.Path("Game.jad");
  // Opening a FIFO for reading with no writer would normally block, so the refusal below shows the
  // stream does not wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string Path;
    std::string Text;
  };
  for (const Case& c : {Case{fifo, "Not a regular file"}, Case{"/dev/zero", "Not a regular file"},
                        Case{dir.Path(""), "Is a directory"}}) {
    try {
      TFileStream stream(c.Path, FileShare::DenyWrite);
      ADD_FAILURE() << "opened " << c.Path;
    } catch (const base::EFOpenError& error) {
      EXPECT_EQ(error.message(), "Cannot open file \"" + c.Path + "\". " + c.Text);
    }
  }
  EXPECT_EQ(base::IoErrorCodeOf(base::kNotRegularFile), 5);
}

TEST(FileStream, SharingModesKeepOtherOpenersOut) {
  TempDir dir;
  std::string path = dir.Write("Game.jar", "PK");
  {
    TFileStream reader(path, FileShare::DenyWrite);
    TFileStream secondReader(path, FileShare::DenyWrite);  // readers share
    // While two DenyWrite readers hold the file, an exclusive open is refused. Both readers close
    // at the end of this block, so the DenyAll open below succeeds.
    EXPECT_THROW(TFileStream(path, FileShare::DenyAll), base::EFOpenError);
  }
  TFileStream exclusive(path, FileShare::DenyAll);
  try {
    TFileStream other(path, FileShare::DenyWrite);
    ADD_FAILURE() << "opened a file held without sharing";
  } catch (const base::EFOpenError& error) {
    EXPECT_EQ(error.message(),
              "Cannot open file \"" + path + "\". The file is in use by another program");
  }
}

TEST(FileStream, RefusesToWrite) {
  TempDir dir;
  TFileStream stream(dir.Write("a", "x"), FileShare::DenyNone);
  EXPECT_THROW(stream.WriteText("y"), base::EWriteError);
}

}  // namespace
