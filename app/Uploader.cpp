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
    : View(view), Hand([&view] { view.RequestDrain(); }), Now(LocalTimeNow) {}

void Uploader::CreateQueue() {
  Queue.Clear();
}

void Uploader::Log(const std::string& message) {
  std::string line = LongTimeText(Now()) + " - " + message;
  Hand.Post([this, line = std::move(line)] { View.AppendLogLine(line); });
}

void Uploader::UpdateList() {
  std::lock_guard hold(RefreshLock);
  std::vector<std::string> entries = Queue.Entries();
  int rows = entries.empty() ? 2 : static_cast<int>(entries.size()) + 1;
  bool blank = entries.empty();
  Hand.Post([this, rows, blank] {
    View.SetGridRowCount(rows);
    if (blank) {
      for (int col = 0; col < 3; ++col) {
        View.SetGridCell(col, 1, std::string());
      }
      View.SetGridRowVerdict(1, SuiteVerdict{});
    }
  });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    JADinfo info = ReadJADinfo(entries[i]);
    SuiteVerdict verdict = Checker.Check(entries[i]);
    int row = static_cast<int>(i) + 1;
    Hand.Post([this, row, info = std::move(info), verdict = std::move(verdict)] {
      View.SetGridCell(0, row, info.Name);
      View.SetGridCell(1, row, info.Version);
      View.SetGridCell(2, row, info.Size);
      View.SetGridRowVerdict(row, verdict);
    });
  }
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

}  // namespace app
