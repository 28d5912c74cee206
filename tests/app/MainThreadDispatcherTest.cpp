// The hand-off of window updates to the main thread: order, and how often
// other threads ask the main thread to drain.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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

// Lines queued one after the other reach the sink in one batch; a task
// between them ends the batch, and the main thread's own line waits for
// everything queued before it.
TEST(MainThreadDispatcher, LinesInARowTravelTogetherAndNothingOvertakes) {
  std::vector<std::string> ran;
  app::MainThreadDispatcher hand([] {},
                                 [&ran](const app::MainThreadDispatcher::Lines& lines) {
                                   std::string batch;
                                   for (const std::string& line : lines) {
                                     batch += line;
                                   }
                                   ran.push_back(batch);
                                 });
  std::thread peer([&] {
    hand.PostLine("a");
    hand.PostLine("b");
    hand.Post([&ran] { ran.push_back("grid"); });
    hand.PostLine("c");
    hand.PostLine("d");
  });
  peer.join();
  hand.PostLine("main");
  EXPECT_EQ(ran, (std::vector<std::string>{"ab", "grid", "cd", "main"}));
}

// A drain runs what was queued when it began. What other threads queue while
// it runs gets a drain of its own, so that the main thread's own events get
// their turn between drains however fast updates keep coming.
TEST(MainThreadDispatcher, WorkQueuedDuringADrainWaitsForADrainOfItsOwn) {
  std::atomic<int> wakes{0};
  std::vector<std::string> ran;
  app::MainThreadDispatcher hand([&wakes] { ++wakes; },
                                 [&ran](const app::MainThreadDispatcher::Lines& lines) {
                                   ran.insert(ran.end(), lines.begin(), lines.end());
                                 });
  auto fromPeer = [](const std::function<void()>& work) { std::thread(work).join(); };
  fromPeer([&] {
    hand.PostLine("first");
    hand.Post([&] {
      ran.push_back("task");
      fromPeer([&] { hand.PostLine("later"); });
    });
  });
  EXPECT_EQ(wakes.load(), 1);
  hand.Drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "task"}));
  EXPECT_EQ(wakes.load(), 2);
  hand.Drain();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "task", "later"}));
  EXPECT_EQ(wakes.load(), 2);
}

}  // namespace
