#include "app/Uploader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "base/Exception.h"
#include "tests/support/FakeView.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::FakeView;
using testsupport::TempDir;

// The log's time text comes from a pinned 24-hour locale and a fixed clock,
// so every line reads "14:02:33 - <message>".
class UploaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    core.SetClock([] {
      std::tm time{};
      time.tm_hour = 14;
      time.tm_min = 2;
      time.tm_sec = 33;
      return time;
    });
    core.CreateQueue();
  }

  // Makes suite "<name>.jad" (and its archive) in the folder; returns the
  // archive path.
  std::string Suite(const std::string& name, const std::string& version = "1.0") {
    dir.Write(name + ".jar", "PK");
    dir.Write(name + ".jad", "MIDlet-Name: " + name + "\r\nMIDlet-Version: " + version +
                                 "\r\nMIDlet-Jar-Size: " + std::to_string(name.size()) + "\r\n");
    return dir.Path(name + ".jar");
  }

  std::vector<std::string> Messages() const { return view.Messages(); }

  TempDir dir;
  FakeView view;
  app::Uploader core{view};
};

TEST_F(UploaderTest, LogLineIsTimeDashMessage) {
  core.FileAdd(Suite("Game"));
  core.FileRemove(0);
  ASSERT_EQ(view.LogLines.size(), 2u);
  EXPECT_EQ(view.LogLines[0], "14:02:33 - Midlet removed");
  EXPECT_EQ(view.LogLines[1], "14:02:33 - Midlet list is empty!");
}

TEST_F(UploaderTest, AddShowsEachSuiteInItsRow) {
  core.FileAdd(Suite("Alpha", "1.0"));
  core.FileAdd(Suite("Beta", "2.1"));
  EXPECT_EQ(view.RowCount, 3);
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"Alpha|1.0|5", "Beta|2.1|4"}));
  EXPECT_TRUE(view.LogLines.empty());
}

TEST_F(UploaderTest, DuplicateDifferingInCaseIsLoggedAndChangesNothing) {
  std::string path = Suite("Game");
  core.FileAdd(path);
  std::string upper = path;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  core.FileAdd(upper);
  EXPECT_EQ(core.QueueEntries(), std::vector<std::string>{path});
  EXPECT_EQ(Messages(), std::vector<std::string>{"File already in list"});
  EXPECT_EQ(view.RowCount, 2);
}

TEST_F(UploaderTest, RemovingTheOnlyEntryBlanksRowOneAndLogsBothLinesInOrder) {
  core.FileAdd(Suite("Game"));
  EXPECT_EQ(view.Rows(), std::vector<std::string>{"Game|1.0|4"});
  core.FileRemove(0);
  EXPECT_EQ(view.RowCount, 2);
  EXPECT_EQ(view.Rows(), std::vector<std::string>{"||"});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Midlet removed", "Midlet list is empty!"}));
}

TEST_F(UploaderTest, RemovingTheHeadMovesTheOthersUp) {
  core.FileAdd(Suite("A"));
  core.FileAdd(Suite("B"));
  core.FileAdd(Suite("C"));
  core.FileRemove(0);
  EXPECT_EQ(view.RowCount, 3);
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"B|1.0|1", "C|1.0|1"}));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Midlet removed"});
}

TEST_F(UploaderTest, RemoveOutsideTheQueueRaisesAndChangesNothing) {
  core.FileAdd(Suite("A"));
  core.FileAdd(Suite("B"));
  core.FileAdd(Suite("C"));
  for (int index : {3, -1}) {
    try {
      core.FileRemove(index);
      ADD_FAILURE() << "no error for index " << index;
    } catch (const base::EListError& error) {
      EXPECT_EQ(error.message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_EQ(core.QueueCount(), 3u);
  EXPECT_TRUE(view.LogLines.empty());
  EXPECT_EQ(view.RowCount, 4);
}

TEST_F(UploaderTest, HeadOperationsOnAnEmptyQueueRaiseIndexZero) {
  bool empty = false;
  EXPECT_THROW(
      {
        try {
          core.HeadArchive();
        } catch (const base::EListError& error) {
          EXPECT_STREQ(error.what(), "List index out of bounds (0)");
          throw;
        }
      },
      base::EListError);
  EXPECT_THROW(core.TakeHeadArchive(empty), base::EListError);
  EXPECT_THROW(core.FileRemove(0), base::EListError);
  EXPECT_TRUE(view.LogLines.empty());
}

// A descriptor that cannot be read gets a row of its own and the rows after
// it are shown; Add and Remove still hear of the error once.
TEST_F(UploaderTest, UnreadableDescriptorGetsItsOwnRowAndTheErrorStillReachesAddAndRemove) {
  std::string first = Suite("First");
  std::string second = Suite("Second");
  std::string third = Suite("Third");
  core.FileAdd(first);
  core.FileAdd(second);
  std::filesystem::remove(dir.Path("Second.jad"));
  try {
    core.FileAdd(third);
    ADD_FAILURE() << "no error for the missing descriptor";
  } catch (const base::EInOutError& error) {
    EXPECT_EQ(error.message(), "File not found");
  }
  // Every suite stays queued and has its row; the broken one shows its
  // descriptor's name and why a handset would reject it.
  EXPECT_EQ(core.QueueCount(), 3u);
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"First|1.0|5", "Second.jad||", "Third|1.0|5"}));
  EXPECT_EQ(view.Verdicts.at(2).Code, 906);
  EXPECT_EQ(view.Verdicts.at(2).Reason,
            "Handset would reject it: 906, the descriptor cannot be read (File not found)");

  // Removing the head with the broken descriptor still in the queue: the
  // removal stays, "Midlet removed" is logged, the rest is shown, and the
  // error is raised for the box.
  view.LogLines.clear();
  EXPECT_THROW(core.FileRemove(0), base::EInOutError);
  EXPECT_EQ(core.QueueCount(), 2u);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Midlet removed"});
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"Second.jad||", "Third|1.0|5"}));
}

// Refreshes keep the rows of unchanged suites, so a change that keeps a
// descriptor's size and modification time must still show (its change time
// tells), and a descriptor that comes back after a failed read is read again.
TEST_F(UploaderTest, ARefreshShowsEveryChangeToADescriptorItDidNotReadAgain) {
  core.FileAdd(Suite("Alpha"));
  core.FileAdd(Suite("Beta"));
  const auto modified = std::filesystem::last_write_time(dir.Path("Beta.jad"));
  dir.Write("Beta.jad", "MIDlet-Name: Bet2\r\nMIDlet-Version: 1.0\r\nMIDlet-Jar-Size: 4\r\n");
  std::filesystem::last_write_time(dir.Path("Beta.jad"), modified);
  core.UpdateList();
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"Alpha|1.0|5", "Bet2|1.0|4"}));

  std::filesystem::rename(dir.Path("Alpha.jad"), dir.Path("Alpha.old"));
  EXPECT_THROW(core.UpdateList(), base::EInOutError);
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"Alpha.jad||", "Bet2|1.0|4"}));
  std::filesystem::rename(dir.Path("Alpha.old"), dir.Path("Alpha.jad"));
  core.UpdateList();
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"Alpha|1.0|5", "Bet2|1.0|4"}));
  EXPECT_EQ(view.Verdicts.at(1).Code, view.Verdicts.at(2).Code);
}

TEST_F(UploaderTest, SuiteWithoutVersionShowsAnEmptyVersionCell) {
  core.FileAdd(Suite("A", "7"));
  dir.Write("B.jar", "PK");
  dir.Write("B.jad", "MIDlet-Name: B\nMIDlet-Jar-Size: 9\n");
  core.FileAdd(dir.Path("B.jar"));
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"A|7|1", "B||9"}));
}

TEST_F(UploaderTest, ConcurrentTakersGetEveryEntryExactlyOnce) {
  // Distinct suites without descriptors: each add queues its entry and then
  // fails the refresh at row 1, which keeps filling the queue cheap.
  constexpr int kEntries = 400;
  std::vector<std::string> expected;
  for (int i = 0; i < kEntries; ++i) {
    expected.push_back("suite" + std::to_string(i) + ".jar");
  }
  for (const std::string& path : expected) {
    try {
      core.FileAdd(path);
    } catch (const base::EInOutError&) {
    }
  }
  ASSERT_EQ(core.QueueCount(), static_cast<std::size_t>(kEntries));

  std::vector<std::vector<std::string>> taken(8);
  std::atomic<int> emptyAnswers{0};
  std::vector<std::thread> takers;
  for (auto& mine : taken) {
    takers.emplace_back([&] {
      for (;;) {
        bool empty = false;
        try {
          mine.push_back(core.TakeHeadArchive(empty));
        } catch (const base::EListError&) {
          return;
        }
        emptyAnswers += empty ? 1 : 0;
      }
    });
  }
  for (std::thread& taker : takers) {
    taker.join();
  }
  std::multiset<std::string> all;
  for (const auto& mine : taken) {
    all.insert(mine.begin(), mine.end());
  }
  EXPECT_EQ(all, std::multiset<std::string>(expected.begin(), expected.end()));
  EXPECT_EQ(emptyAnswers.load(), 1);
}

TEST_F(UploaderTest, UpdatesFromOtherThreadsArriveInOrderOnTheMainThread) {
  core.FileAdd(Suite("A"));
  core.FileAdd(Suite("B"));
  std::thread peer([&] {
    core.Log("Sending A");
    bool empty = false;
    core.TakeHeadArchive(empty);
    core.AfterRemoval(empty);
  });
  peer.join();
  // Nothing reached the window from the other thread yet; it asked to be
  // drained instead.
  EXPECT_TRUE(view.LogLines.empty());
  EXPECT_GT(view.DrainRequests.load(), 0);
  EXPECT_EQ(view.RowCount, 3);

  // The main thread's own next line comes after everything queued before it.
  core.Log("Main");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Sending A", "Midlet removed", "Main"}));
  // The peer's two lines, queued one after the other, came in one batch.
  EXPECT_EQ(view.LogBatches, (std::vector<std::size_t>{2, 1}));
  EXPECT_EQ(view.Rows(), std::vector<std::string>{"B|1.0|1"});
}

// A suite that could never be served is refused at Add with a clear
// message and nothing queued; a missing descriptor is still queued, as
// documented, and its refresh reports it.
TEST_F(UploaderTest, AddRefusesSuitesThatCouldNeverBeServed) {
  namespace fs = std::filesystem;
  struct Case {
    const char* Name;
    std::function<std::string()> Make;  // returns the archive path to add
    std::string Message;                // empty: queued
  };
  // Suite <name> with one of its files (".jad" or ".jar") made again by make.
  auto replaced = [&](const std::string& name, const std::string& extension,
                      const std::function<void(const std::string&)>& make) {
    return [=, this] {
      Suite(name);
      fs::remove(dir.Path(name + extension));
      make(dir.Path(name + extension));
      return dir.Path(name + ".jar");
    };
  };
  auto fifo = [](const std::string& path) { ::mkfifo(path.c_str(), 0600); };
  auto notRegular = [&](const std::string& file) {
    return "Cannot open file \"" + dir.Path(file) + "\". Not a regular file";
  };
  const std::string bigJad = dir.Path("Big.jad");
  for (const Case& c : {
           Case{"FifoDescriptor", replaced("Fifo", ".jad", fifo), notRegular("Fifo.jad")},
           Case{"FifoArchive", replaced("Pipe", ".jar", fifo), notRegular("Pipe.jar")},
           Case{"FolderDescriptor",
                replaced("Folder", ".jad",
                         [](const std::string& path) { fs::create_directory(path); }),
                notRegular("Folder.jad")},
           Case{"DescriptorLinkedToADevice",
                replaced("Zero", ".jad",
                         [](const std::string& path) { fs::create_symlink("/dev/zero", path); }),
                notRegular("Zero.jad")},
           Case{"OversizedDescriptor",
                [&] {
                  Suite("Big");
                  dir.Write("Big.jad", std::string(1024 * 1024 + 1, 'x'));
                  return dir.Path("Big.jar");
                },
                "Cannot open file \"" + bigJad + "\". Larger than 1 MiB, more than any descriptor"},
           Case{"LineBreakInTheName", [&] { return Suite("Two\nLines"); },
                "The file name holds a line break: " + dir.Path("Two Lines.jar")},
       }) {
    SCOPED_TRACE(c.Name);
    const std::string archive = c.Make();
    try {
      core.FileAdd(archive);
      ADD_FAILURE() << "queued " << archive;
    } catch (const base::Exception& error) {
      EXPECT_EQ(error.message(), c.Message);
    }
    EXPECT_EQ(core.QueueCount(), 0u);
  }
}

}  // namespace

// Rows name the suites the grid shows; a move takes the other row's place.
TEST_F(UploaderTest, MoveSuiteTakesTheOtherRowsPlaceAndRefusesRowsWithoutASuite) {
  struct Case {
    int Row;
    int ToRow;
    bool Moved;
    std::vector<std::string> Rows;
  };
  const std::vector<Case> cases = {
      {2, 1, true, {"B", "A", "C", "D"}},  {1, 2, true, {"B", "A", "C", "D"}},
      {4, 1, true, {"D", "A", "B", "C"}},  {1, 4, true, {"B", "C", "D", "A"}},
      {2, 3, true, {"A", "C", "B", "D"}},  {3, 3, false, {"A", "B", "C", "D"}},
      {0, 1, false, {"A", "B", "C", "D"}}, {4, 5, false, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    core.CreateQueue();
    for (const char* name : {"A", "B", "C", "D"}) {
      core.FileAdd(Suite(name));
    }
    EXPECT_EQ(core.MoveSuite(c.Row, c.ToRow), c.Moved) << c.Row << "->" << c.ToRow;
    std::vector<std::string> names;
    for (int row = 1; row < view.RowCount; ++row) {
      names.push_back(view.Cell(0, row));
    }
    EXPECT_EQ(names, c.Rows) << c.Row << "->" << c.ToRow;
  }
  EXPECT_TRUE(Messages().empty());
}

// A download took the head after the grid was drawn: the rows still mean
// the suites the user saw there.
TEST_F(UploaderTest, MoveSuiteMovesTheSuitesTheUserSawAfterADownloadTookTheHead) {
  for (const char* name : {"A", "B", "C", "D"}) {
    core.FileAdd(Suite(name));
  }
  bool queueEmpty = false;
  ASSERT_EQ(core.TakeHeadArchive(queueEmpty), dir.Path("A.jar"));
  EXPECT_FALSE(core.MoveSuite(1, 2)) << "row 1 shows A, which has left the queue";
  EXPECT_TRUE(core.MoveSuite(4, 2));  // D to B's place
  EXPECT_EQ(core.QueueEntries(),
            (std::vector<std::string>{dir.Path("D.jar"), dir.Path("B.jar"), dir.Path("C.jar")}));
  EXPECT_EQ(view.Rows(), (std::vector<std::string>{"D|1.0|1", "B|1.0|1", "C|1.0|1"}));
}
