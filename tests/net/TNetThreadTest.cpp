/*
 * Runs the thread base class's lifecycle through JournalThread, whose hooks write entries into a
 * locked journal so each test can compare their exact order. Flags set before Launch make a step
 * or the preparation throw, halt the thread after a set number of steps, or hold the steps until a
 * flag allows them. The journals show start and shutdown once per thread, and prepare, finish and
 * release once per run, with stopped in place of shutdown when the thread parks. The last test
 * covers the default thread manager, which makes suspended threads of its configured class.
 */
#include "net/TNetThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "net/NetErrors.h"
#include "net/TNetThreadMgrDefault.h"
#include "tests/support/WaitUntil.h"

namespace {

using testsupport::WaitUntil;

// A thread whose hooks write what happened into a journal; a step can be
// made to raise or to halt the thread.
class JournalThread : public net::TNetThread {
 public:
  // Passing true makes the thread start out suspended, as the first test checks before calling
  // Launch.
  JournalThread() : TNetThread(true) {}
  // Stops the thread while the members its hooks write to still exist, which lets a running thread
  // be deleted.
  ~JournalThread() override { StopThread(); }

  std::vector<std::string> Journal() {
    std::lock_guard lock(Guard);
    return Entries;
  }
  int Steps() { return StepCount; }

  std::atomic<int> HaltAfter{0};  // halt after this many steps (0: never)
  std::atomic<bool> FailStep{false};
  std::atomic<bool> FailPrepare{false};
  std::atomic<bool>* Destroyed = nullptr;
  const std::atomic<bool>* HoldUntil = nullptr;  // steps wait while it is false

 protected:
  void StartingUp() override { Note("start"); }
  void ShuttingDown() override { Note("shutdown"); }
  void PrepareRun() override {
    Note("prepare");
    if (FailPrepare) {
      throw net::ENetException("prepare failed");
    }
  }
  void RunStep() override {
    if (FailStep) {
      throw net::ENetTCPServerError("step failed");
    }
    // While held, a step sleeps and returns without counting, so HaltAfter counts only the steps
    // taken after release.
    if (HoldUntil != nullptr && !*HoldUntil) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return;
    }
    // The counter starts above zero after the increment, so HaltAfter 0 never matches and the
    // thread never halts by itself.
    if (++StepCount == HaltAfter) {
      Halt();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void FinishRun() override { Note("finish"); }
  void ReleaseResources() override {
    Note("release");
    TNetThread::ReleaseResources();
  }
  void NotifyStopped() override { Note("stopped"); }

 private:
  void Note(const char* entry) {
    std::lock_guard lock(Guard);
    Entries.push_back(entry);
  }

  std::mutex Guard;
  std::vector<std::string> Entries;
  std::atomic<int> StepCount{0};
};

using Journal = std::vector<std::string>;

TEST(TNetThread, CreatedSuspendedRunsOnlyAfterLaunchAndEndsOnTerminate) {
  JournalThread thread;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(thread.IsStopped());
  EXPECT_EQ(thread.Steps(), 0);
  thread.Launch();
  ASSERT_TRUE(WaitUntil([&] { return thread.Steps() > 3; }));
  EXPECT_FALSE(thread.IsStopped());
  thread.TerminateAndWaitFor();
  // A terminated thread ends with shutdown and never writes stopped.
  EXPECT_EQ(thread.Journal(), (Journal{"start", "prepare", "finish", "release", "shutdown"}));
  EXPECT_TRUE(thread.TerminatingClass.empty());
}

TEST(TNetThread, HaltInTerminateModeEndsTheThread) {
  JournalThread thread;
  thread.HaltAfter = 3;
  thread.Launch();
  thread.WaitFor();
  EXPECT_EQ(thread.Steps(), 3);
  EXPECT_TRUE(thread.Terminated());
}

TEST(TNetThread, HaltInSuspendModeParksUntilLaunch) {
  JournalThread thread;
  thread.StopKind = net::skSuspend;
  thread.HaltAfter = 2;
  thread.Launch();
  ASSERT_TRUE(WaitUntil([&] { return thread.Suspended(); }));
  EXPECT_EQ(thread.Journal(), (Journal{"start", "prepare", "finish", "release", "stopped"}));
  thread.Launch();
  ASSERT_TRUE(WaitUntil([&] { return thread.Steps() > 2; }));
  thread.TerminateAndWaitFor();
  // Five entries from the first run, then prepare, finish, release and shutdown: start does not
  // run again on relaunch.
  EXPECT_EQ(thread.Journal().size(), 9u);  // a second run, then the shutdown
}

TEST(TNetThread, ExceptionInStepIsRecordedAndEndsTheRun) {
  JournalThread thread;
  std::string reported;
  thread.OnException = [&](net::TNetThread&, const std::exception& error) {
    reported = error.what();
  };
  thread.FailStep = true;
  thread.Launch();
  thread.WaitFor();
  EXPECT_EQ(thread.Journal(), (Journal{"start", "prepare", "finish", "release", "shutdown"}));
  // The class name and message of the exception that ended the run are kept on the thread.
  EXPECT_EQ(thread.TerminatingClass, "ENetTCPServerError");
  EXPECT_EQ(thread.TerminatingMessage, "step failed");
  EXPECT_EQ(reported, "step failed");
  EXPECT_TRUE(thread.Terminated());
}

TEST(TNetThread, ExceptionInPrepareSkipsFinishButReleases) {
  JournalThread thread;
  thread.FailPrepare = true;
  thread.Launch();
  thread.WaitFor();
  // A failing prepare skips finish, but release still runs.
  EXPECT_EQ(thread.Journal(), (Journal{"start", "prepare", "release", "shutdown"}));
  EXPECT_EQ(thread.TerminatingMessage, "prepare failed");
}

TEST(TNetThread, SelfFreeingThreadRefusesTerminateAndWaitForAndFreesItself) {
  std::atomic<bool> destroyed{false};
  auto reaper = std::make_shared<net::TNetThreadReaper>();
  struct Watched : JournalThread {
    ~Watched() override { *Destroyed = true; }
  };
  auto* thread = new Watched;
  thread->Destroyed = &destroyed;
  thread->Reaper = reaper;
  std::atomic<bool> proceed{false};
  // Without the hold, three steps could finish and the thread free itself before
  // TerminateAndWaitFor is even called on it.
  thread->HoldUntil = &proceed;
  thread->SetSelfFreeing(true);
  thread->HaltAfter = 3;
  thread->Launch();
  try {
    thread->TerminateAndWaitFor();
    ADD_FAILURE() << "no error";
  } catch (const net::ENetThreadTerminateAndWaitFor& error) {
    EXPECT_STREQ(error.what(), "Cannot call TerminateAndWaitFor on FreeAndTerminate threads");
  }
  proceed = true;  // it halts itself and is gone: no touching it from here on
  // Waits until the reaper has freed the self-freeing thread, which the destructor flag then
  // confirms.
  reaper->WaitIdle();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(reaper->Running(), 0);
}

TEST(TNetThread, DeletingARunningThreadStopsItFirst) {
  auto thread = std::make_unique<JournalThread>();
  thread->Launch();
  ASSERT_TRUE(WaitUntil([&] { return thread->Steps() > 0; }));
  thread.reset();  // no crash, no thread left running
}

TEST(TNetThreadMgr, MakesSuspendedThreadsOfItsClassWithASmallStack) {
  net::TNetThreadMgrDefault manager;
  try {
    manager.AcquireThread();
    ADD_FAILURE() << "no error";
  } catch (const net::ENetThreadClassNotSpecified& error) {
    EXPECT_STREQ(error.what(), "Thread Class Not Specified.");
  }
  // Without a thread class, AcquireThread throws. With one set, it returns a suspended thread with
  // a 256 KiB stack and normal priority, registered in ManagedThreads until it is returned.
  manager.ThreadClass = net::PeerThreadClassOf<net::TNetPeerThread>();
  std::unique_ptr<net::TNetPeerThread> thread = manager.AcquireThread();
  EXPECT_TRUE(thread->IsStopped());
  EXPECT_EQ(thread->StackSize, 256u * 1024u);
  EXPECT_EQ(thread->Priority, net::tpNormal);
  EXPECT_TRUE(manager.ManagedThreads.Contains(thread.get()));
  manager.ReturnThread(thread.release());  // from another thread: freed
  EXPECT_TRUE(manager.ManagedThreads.IsEmpty());
}

}  // namespace
