#include "app/Uploader.h"

#include "app/JADinfo.h"
#include "app/LocaleText.h"

namespace app {

namespace {

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

Uploader::Uploader(UploaderView& view)
    : View(view),
      Hand([&view] { view.RequestDrain(); },
           [&view](const MainThreadDispatcher::Lines& lines) { view.AppendLogLines(lines); }),
      Now(LocalTimeNow) {}

void Uploader::CreateQueue() {
  Queue.Clear();
}

void Uploader::Log(const std::string& message) {
  // Lines are handed over as lines, not as tasks, so that a burst of them
  // reaches the window in one batch.
  Hand.PostLine(LongTimeText(Now()) + " - " + message);
}

void Uploader::UpdateList() {
  base::MutexLock hold(RefreshLock);
  std::vector<std::string> entries = Queue.Entries();
  struct Row {
    JADinfo Info;
    SuiteVerdict Verdict;
  };
  std::vector<Row> read;
  read.reserve(entries.size());
  // The whole refresh reaches the window as one task, so a long queue costs
  // one hand-off, not one per row. A descriptor that cannot be read still
  // leaves the rows before it shown.
  const bool blank = entries.empty();
  const int rows = blank ? 2 : static_cast<int>(entries.size()) + 1;
  auto show = [this, blank, rows, &read] {
    Hand.Post([this, blank, rows, read = std::move(read)] {
      View.SetGridRowCount(rows);
      if (blank) {
        for (int col = 0; col < 3; ++col) {
          View.SetGridCell(col, 1, std::string());
        }
        View.SetGridRowVerdict(1, SuiteVerdict{});
      }
      for (std::size_t i = 0; i < read.size(); ++i) {
        int row = static_cast<int>(i) + 1;
        View.SetGridCell(0, row, read[i].Info.Name);
        View.SetGridCell(1, row, read[i].Info.Version);
        View.SetGridCell(2, row, read[i].Info.Size);
        View.SetGridRowVerdict(row, read[i].Verdict);
      }
    });
  };
  try {
    for (const std::string& entry : entries) {
      JADinfo info = ReadJADinfo(entry);
      read.push_back(Row{std::move(info), Checker.Check(entry)});
    }
  } catch (...) {
    show();
    throw;
  }
  show();
}

void Uploader::FileAdd(const std::string& archivePath) {
  if (!Queue.Add(archivePath)) {
    Log("File already in list");
    return;
  }
  UpdateList();
}

void Uploader::FileRemove(int index) {
  AfterRemoval(Queue.RemoveAt(index));
}

std::string Uploader::HeadArchive() const {
  return Queue.Head();
}

std::string Uploader::TakeHeadArchive(bool& queueEmpty) {
  return Queue.TakeHead(queueEmpty);
}

void Uploader::AfterRemoval(bool queueEmpty) {
  Log("Midlet removed");
  UpdateList();
  if (queueEmpty) {
    Log("Midlet list is empty!");
  }
}

void Uploader::ReturnSuite(const std::string& archivePath) {
  Queue.PutFront(archivePath);
  try {
    UpdateList();
  } catch (...) {
    // The queue holds the suite again; a descriptor that cannot be read
    // keeps the grid from showing it until the next refresh that can.
  }
}

void Uploader::ShowTransfer(const Transfer& transfer) {
  Hand.Post([this, transfer] { View.ShowTransfer(transfer); });
}

}  // namespace app
