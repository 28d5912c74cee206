/*
 * Checks that base::FileStamper::Of gives what base::StampOf gives for one whole path, across
 * regular files, a symlinked folder, missing parents, a file used as a folder, "..", relative
 * names, a trailing slash, the root and the empty string. It also checks that one stamper notices
 * a rewrite of a file it already stamped.
 */
#include "base/FileStamp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// A stamper gives what a whole-path stat gives, for files it finds and for
// every way of not finding one, and sees a change made between two looks.
TEST(FileStamper, GivesWhatStampOfGivesForEveryKindOfPath) {
  testsupport::TempDir dir;
  dir.Write("Game.jad", "MIDlet-Name: Game\n");
  std::filesystem::create_directory(dir.Path("sub"));
  dir.Write("sub/Other.jad", "MIDlet-Name: Other\n");
  ::symlink(dir.Path("sub").c_str(), dir.Path("link").c_str());
  const std::string cwd = std::filesystem::current_path().string();
  // Relative entries below resolve inside the temporary folder; the old folder comes back at the
  // end, which an EXPECT failure does not skip.
  std::filesystem::current_path(dir.Path(""));
  base::FileStamper stamps;
  const std::vector<std::string> paths = {
      dir.Path("Game.jad"),
      dir.Path("sub/Other.jad"),
      dir.Path("link/Other.jad"),
      dir.Path("Missing.jad"),
      dir.Path("nowhere/X.jad"),
      dir.Path("Game.jad/X.jad"),
      dir.Path("sub/../Game.jad"),
      "Game.jad",
      "sub/Other.jad",
      dir.Path("sub/"),
      "/",
      "",
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(stamps.Of(path), base::StampOf(path)) << path;
  }
  EXPECT_TRUE(stamps.Of(dir.Path("Game.jad")).Valid());
  EXPECT_EQ(stamps.Of(dir.Path("Missing.jad")).StatError, ENOENT);
  // Game.jad is a regular file, so a path through it fails with ENOTDIR rather than ENOENT.
  EXPECT_EQ(stamps.Of(dir.Path("Game.jad/X.jad")).StatError, ENOTDIR);

  const base::FileStamp before = stamps.Of(dir.Path("sub/Other.jad"));
  dir.Write("sub/Other.jad", "MIDlet-Name: Changed\n");
  EXPECT_NE(stamps.Of(dir.Path("sub/Other.jad")), before);
  std::filesystem::current_path(cwd);
}

}  // namespace
