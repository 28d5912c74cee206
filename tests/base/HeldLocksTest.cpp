/*
 * Tests base::HeldLocks, which answers whether an inode may be locked, using lines in the
 * /proc/locks format: Parse takes text, Snapshot reads the live list and Unknown stands for a list
 * that could not be read.
 */
#include "base/HeldLocks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using base::HeldLocks;

TEST(HeldLocks, EveryLockKindTheKernelListsCountsByInode) {
  const HeldLocks locks = HeldLocks::Parse(
      "1: FLOCK  ADVISORY  WRITE 14263 fe:00:10953209 0 EOF\n"
      "2: POSIX  ADVISORY  READ 501 08:02:77 128 255\n"
      "2: -> POSIX  ADVISORY  WRITE 502 08:02:78 0 EOF\n"
      "3: LEASE  ACTIVE    READ 900 00:2b:4096 0 EOF\n"
      "4: OFDLCK ADVISORY  WRITE -1 103:05:123456789012 0 EOF\n");
  struct Case {
    std::uint64_t Inode;
    bool Held;
  };
  // Each inode is the third colon-separated part of a device field. 14263 is a pid, 1 a line
  // ordinal, and 0 and 255 range bounds, so reading any other field would report them as held. The
  // blocked-waiter line starting with "->" counts as well.
  for (const Case& c : std::vector<Case>{{10953209, true},
                                         {77, true},
                                         {78, true},
                                         {4096, true},
                                         {123456789012, true},
                                         {1, false},
                                         {14263, false},
                                         {255, false},
                                         {0, false}}) {
    EXPECT_EQ(locks.MayHold(c.Inode), c.Held) << c.Inode;
  }
}

TEST(HeldLocks, AnEmptyListHoldsNothingAndAnUnknownOneMayHoldAnything) {
  EXPECT_FALSE(HeldLocks::Parse("").MayHold(5));
  // Malformed text yields no inodes rather than a guess.
  EXPECT_FALSE(HeldLocks::Parse("garbage :: 1:2 x:y:z 3:4:\n").MayHold(2));
  EXPECT_TRUE(HeldLocks::Unknown().MayHold(5));
}

// The snapshot sees a lock this process takes and no longer sees it once it
// is released.
TEST(HeldLocks, SnapshotSeesALockWhileItIsHeld) {
  if (!std::ifstream("/proc/locks")) {
    GTEST_SKIP() << "no /proc/locks here";
  }
  testsupport::TempDir dir;
  dir.Write("Game.jad", "MIDlet-Name: Game\n");
  const int fd = ::open(dir.Path("Game.jad").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(HeldLocks::Snapshot().MayHold(info.st_ino));
  ::close(fd);
  // Closing the only descriptor releases the flock lock, so a fresh snapshot no longer lists the
  // inode.
  EXPECT_FALSE(HeldLocks::Snapshot().MayHold(info.st_ino));
}

}  // namespace
