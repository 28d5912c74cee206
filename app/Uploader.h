// The uploader core: the upload queue and the activity log, and the four
// operations the main window is known by (Log, UpdateList, FileAdd,
// FileRemove), plus the queue steps the download handler needs.
//
// The core keeps no widgets: it reads descriptors and the queue on the
// calling thread and hands every log line and grid write to the main thread
// through its dispatcher, in the order asked. Each grid row also gets the
// suite check's verdict (what a handset would say of the suite), which the
// window may show as a tint and a tooltip; it never changes a cell text.
//
// Threading: every operation may be called from the main thread and from any
// number of connection threads at once. The queue has its own lock.
// RefreshLock serializes grid refreshes from snapshot to hand-off, so the
// grid always ends up showing the newest snapshot; it is never held while
// waiting for the main thread (hand-offs are queued, not awaited).
#pragma once

#include <atomic>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/JADinfo.h"
#include "app/MainThreadDispatcher.h"
#include "app/SuiteCheck.h"
#include "app/Transfer.h"
#include "app/UploadQueue.h"
#include "app/UploaderView.h"
#include "base/FileStamp.h"
#include "base/HeldLocks.h"
#include "base/Mutex.h"

namespace app {

class Uploader {
 public:
  using Clock = std::function<std::tm()>;

  // view must outlive the core. Construct on the main thread.
  explicit Uploader(UploaderView& view);

  // Replaces the source of the local time of day (tests pin it).
  void SetClock(Clock clock) { Now = std::move(clock); }

  // Makes the empty upload queue (the window's create handler does this).
  void CreateQueue();

  // Appends "<long time> - <message>" to the log and selects it.
  void Log(const std::string& message);
  // The long time of day now, as the next log line would begin. Any thread.
  std::string LogTime() const;
  // Rewrites the grid from the queue, every row. A suite whose descriptor
  // cannot be read gets a row of its own (the descriptor's file name, empty
  // version and size, the verdict 906 with the reason) and the rows after
  // it are shown as usual; the first such error is raised once the whole
  // grid is on its way to the window.
  void UpdateList();
  // Queues the archive path unless it is there already ("File already in
  // list"), then refreshes the grid. A suite that could never be served is
  // refused first, with nothing queued: a name holding a line break (it
  // would break the descriptor served), a descriptor or archive that exists
  // but is not a regular file, a descriptor larger than any descriptor.
  // Missing files are queued as before; the refresh reports them.
  void FileAdd(const std::string& archivePath);
  // The refusal FileAdd starts with, for a caller that logs before adding.
  static void RefuseUnservable(const std::string& archivePath);
  // Removes the entry at a 0-based index, logs, refreshes, and logs again
  // when the queue became empty. Raises base::EListError outside the queue.
  void FileRemove(int index);
  // Removes the suite the grid shows in a row (from 1): the very suite the
  // user saw there, wherever the queue has moved it since, then as
  // FileRemove. Nothing happens when that suite has left the queue or the
  // row shows none. Main thread only.
  void RemoveShownRow(int row);

  // For the download handler. The suite served next is the first whose
  // descriptor can be opened: one that cannot stays queued with its row and
  // does not hold up the suites behind it. When no descriptor can be
  // opened, it is the head, as it always was. An archive request names the
  // archive it wants (wantedName, the bare file name): a suite of that name
  // up to the one served next is taken instead, so a handset whose
  // descriptor was served just before that descriptor vanished still gets
  // the archive it asked for. HeadArchive gives the archive path (queue
  // unchanged), TakeHeadArchive takes it off the queue; both raise
  // base::EListError(0) when the queue is empty. PeekHeadArchive is
  // HeadArchive without the error: none for an empty queue.
  std::string HeadArchive(const std::string& wantedName = {}) const;
  std::string TakeHeadArchive(bool& queueEmpty, const std::string& wantedName = {});
  std::optional<std::string> PeekHeadArchive(const std::string& wantedName = {}) const;
  // The archive path of the suite whose descriptor a descriptor request
  // gets, by the same rule, with that descriptor's lines as read while
  // looking (one open per descriptor tried). When no descriptor can be read
  // it is the head, and lines stays empty. Raises base::EListError(0) when
  // the queue is empty.
  std::string HeadDescriptor(std::optional<std::vector<std::string>>& lines) const;
  // The steps that follow a removal: "Midlet removed", refresh, and
  // "Midlet list is empty!" when queueEmpty.
  void AfterRemoval(bool queueEmpty);
  // The same after a download took a suite, except that a descriptor the
  // refresh cannot read is logged ("Descriptor not readable: <path>
  // (<error>)") instead of raised: it must not fail the download.
  void AfterTaking(bool queueEmpty);

  // For the archive sends: puts a suite whose send broke back at the head of
  // the queue, unless it is queued again already, and refreshes the grid.
  // Never raises: a grid that cannot be refreshed stays as it was.
  void ReturnSuite(const std::string& archivePath);
  // Hands the state of an archive transfer to the view.
  void ShowTransfer(const Transfer& transfer);
  // Called before the server stops: sends that break from now on were
  // cancelled by the stop, not failed.
  void BeginShutdown() { Stopping = true; }
  bool ShuttingDown() const { return Stopping; }

  // Reordering by the user: moves the suite the grid shows in row to the
  // place of the suite shown in toRow (rows from 1), then refreshes the
  // grid; an unreadable descriptor is not raised, its row says why. The
  // suites are the ones the user saw there, wherever the queue has moved
  // them since. False, with nothing changed, when a row shows no suite, the
  // rows are the same, or either suite has left the queue. Writes no log
  // line. Main thread only.
  bool MoveSuite(int row, int toRow);

  std::size_t QueueCount() const { return Queue.Count(); }
  std::vector<std::string> QueueEntries() const { return Queue.Entries(); }
  MainThreadDispatcher& Dispatcher() { return Hand; }

 private:
  // The refresh of UpdateList; returns the first descriptor that could not
  // be read and its error, none when all could.
  struct RefreshProblem {
    std::string DescriptorPath;
    std::exception_ptr Error;
    std::string Reason;  // the error's text, on one line
  };
  std::optional<RefreshProblem> Refresh();
  // The queue's first few entries, or all of them when none of those is
  // usable; served is the index of the first usable one (the size when
  // none is).
  std::vector<std::string> Servable(const std::function<bool(const std::string&)>& usable,
                                    std::size_t& served) const;

  // What the grid shows of one suite. Rows are shared, not copied: a
  // refresh of an unchanged suite hands over the row read before, and the
  // window's side knows it by its address.
  struct GridRow {
    JADinfo Info;
    SuiteVerdict Verdict;
    bool operator==(const GridRow&) const = default;
  };
  using SharedRow = std::shared_ptr<const GridRow>;
  // A suite's row as last read, with the stamps its two files had then.
  struct ReadRow {
    base::FileStamp Descriptor;
    base::FileStamp Archive;
    SharedRow Row;
  };
  // The row of a queued suite: the one read before while both files keep
  // their stamps and the descriptor still opens (no lock keeps it shut),
  // else read now. A descriptor that cannot be read raises, and its suite
  // keeps no row, so that every refresh tries it again.
  SharedRow RowOf(const std::string& entry, const base::HeldLocks& locks, base::FileStamper& stamps)
      REQUIRES(RefreshLock);
  // Forgets the rows of suites that left the queue; rowsRead is how many
  // rows this refresh kept (its readable suites).
  void ForgetLeft(const std::vector<std::string>& entries, std::size_t rowsRead)
      REQUIRES(RefreshLock);
  // On the main thread: writes the rows that differ from those the grid
  // shows.
  void ShowRows(std::vector<SharedRow> rows, std::vector<std::string> entries);

  UploaderView& View;
  MainThreadDispatcher Hand;
  Clock Now;
  UploadQueue Queue;
  base::Mutex RefreshLock;  // serializes UpdateList, see above
  // The rows read so far, by queued archive path, with each suite's check
  // verdict: kept while the suite is queued, dropped when it leaves.
  std::unordered_map<std::string, ReadRow> Read GUARDED_BY(RefreshLock);
  std::atomic<bool> Stopping{false};
  // The suites the grid shows, row 1 first, and what their rows show, as
  // last handed to the window; the main thread's only.
  std::vector<std::string> Shown;
  std::vector<SharedRow> ShownRows;
};

}  // namespace app
