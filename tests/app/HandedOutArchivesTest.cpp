/*
 * Tests the record of handed-out archives. Remember stores a full path at a time. Find takes an
 * exact bare file name, matched with letter case and extension, and returns the path of the newest
 * remembered archive with that name. An entry lasts ten minutes from its last Remember, and
 * remembering the same path again makes it the newest. Only the thirty-two most recently
 * remembered entries are kept.
 */
#include "app/HandedOutArchives.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::HandedOutArchives;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(HandedOutArchives, FindsTheNewestArchiveOfANameForTenMinutes) {
  HandedOutArchives handed;
  const HandedOutArchives::Clock::time_point t0{};
  handed.Remember("/one/Game.jar", t0);
  handed.Remember("/two/Game.jar", t0 + seconds(1));
  handed.Remember("/two/Other.jar", t0 + seconds(2));

  EXPECT_EQ(handed.Find("Game.jar", t0 + seconds(3)), "/two/Game.jar");
  EXPECT_EQ(handed.Find("Other.jar", t0 + seconds(3)), "/two/Other.jar");
  EXPECT_EQ(handed.Find("game.jar", t0 + seconds(3)), std::nullopt);
  EXPECT_EQ(handed.Find("Game", t0 + seconds(3)), std::nullopt);

  // Handing /one/Game.jar out again makes it the newest of its name.
  handed.Remember("/one/Game.jar", t0 + seconds(4));
  EXPECT_EQ(handed.Find("Game.jar", t0 + seconds(5)), "/one/Game.jar");

  // Other.jar was remembered at t0+2s, so at exactly ten minutes later it is still found, and one
  // second after that it has expired.
  EXPECT_EQ(handed.Find("Other.jar", t0 + seconds(2) + minutes(10)), "/two/Other.jar");
  EXPECT_EQ(handed.Find("Other.jar", t0 + seconds(3) + minutes(10)), std::nullopt);
}

TEST(HandedOutArchives, KeepsOnlyTheNewestThirtyTwo) {
  HandedOutArchives handed;
  const HandedOutArchives::Clock::time_point t0{};
  for (int i = 0; i < 40; ++i) {
    handed.Remember("/s/S" + std::to_string(i) + ".jar", t0 + seconds(i));
  }
  const auto now = t0 + seconds(41);
  // Forty entries are remembered, S0 to S39, one second apart. Keeping the newest thirty-two
  // leaves S8 to S39, so S7 is the newest one dropped.
  EXPECT_EQ(handed.Find("S7.jar", now), std::nullopt);
  EXPECT_EQ(handed.Find("S8.jar", now), "/s/S8.jar");
  EXPECT_EQ(handed.Find("S39.jar", now), "/s/S39.jar");
}

}  // namespace
