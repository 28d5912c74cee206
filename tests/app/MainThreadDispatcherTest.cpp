// The hand-off of window updates to the main thread: order, and how often
// other threads ask the main thread to drain.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/MainThreadDispatcher.h"

namespace {

TEST(MainThreadDispatcher, TasksQueuedBehindOthersAskForNoFurtherDrain) {
  int wakes = 0;
  app::MainThreadDispatcher hand([&wakes] { ++wakes; });
  std::vector<std::string> ran;
  std::thread peer([&] {
    for (const char* name : {"a", "b", "c"}) {
      hand.Post([&ran, name] { ran.push_back(name); });
    }
  });
  peer.join();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(ran.empty());

  hand.Drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  std::thread later([&] { hand.Post([&ran] { ran.push_back("d"); }); });
  later.join();
  EXPECT_EQ(wakes, 2);  // the queue was empty again
  hand.Drain();
  EXPECT_EQ(ran.back(), "d");
}

TEST(MainThreadDispatcher, FailedTaskAsksForAnotherDrainForThoseBehindIt) {
  int wakes = 0;
  app::MainThreadDispatcher hand([&wakes] { ++wakes; });
  bool after = false;
  std::thread peer([&] {
    hand.Post([] { throw std::runtime_error("window gone"); });
    hand.Post([&after] { after = true; });
  });
  peer.join();
  EXPECT_EQ(wakes, 1);
  EXPECT_THROW(hand.Drain(), std::runtime_error);
  EXPECT_FALSE(after);
  EXPECT_EQ(wakes, 2);
  hand.Drain();
  EXPECT_TRUE(after);
}

}  // namespace
