#include "app/Uploader.h"

#include <filesystem>
#include <system_error>

#include "app/JADinfo.h"
#include "app/LocaleText.h"
#include "app/TextFileReader.h"
#include "base/Exception.h"
#include "base/FileHandle.h"
#include "base/TextHelpers.h"

namespace app {

namespace {

// Raises for a suite that could never be served (see FileAdd).
void RefuseUnservable(const std::string& archivePath) {
  if (archivePath.find_first_of("\r\n") != std::string::npos) {
    throw base::Exception("The file name holds a line break: " + base::OneLine(archivePath));
  }
  for (const std::string& path : {DescriptorPathOf(archivePath), archivePath}) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
      continue;  // missing or unreachable: the documented checks report it
    }
    if (!std::filesystem::is_regular_file(status)) {
      throw base::EFOpenError(path, base::FileErrorText(base::kNotRegularFile));
    }
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(DescriptorPathOf(archivePath), error);
  if (!error) {
    RefuseOversizedDescriptor(DescriptorPathOf(archivePath), static_cast<std::int64_t>(size));
  }
}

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
  RefuseUnservable(archivePath);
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
