#include "app/Uploader.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "app/JADinfo.h"
#include "app/LocaleText.h"
#include "app/TextFileReader.h"
#include "base/Exception.h"
#include "base/FileHandle.h"
#include "base/TextHelpers.h"

namespace app {

namespace {

// Whether the descriptor opens as the readers open it (the same sharing,
// type and size rules); nothing is read.
bool DescriptorOpens(const std::string& archivePath) {
  try {
    TextFileReader reader(DescriptorPathOf(archivePath));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The suite served next among the entries (not empty): the first whose
// descriptor opens as the readers open it (else the first), or one named
// wantedName before it.
std::string ServedOf(const std::vector<std::string>& entries, const std::string& wantedName) {
  auto served = std::find_if(entries.begin(), entries.end(), DescriptorOpens);
  if (served == entries.end()) {
    served = entries.begin();
  }
  if (!wantedName.empty()) {
    const auto named = std::find_if(entries.begin(), std::next(served), [&](const std::string& e) {
      return BareFileName(e) == wantedName;
    });
    if (named != std::next(served)) {
      return *named;
    }
  }
  return *served;
}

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
  if (const std::optional<RefreshProblem> problem = Refresh()) {
    std::rethrow_exception(problem->Error);
  }
}

std::optional<Uploader::RefreshProblem> Uploader::Refresh() {
  base::MutexLock hold(RefreshLock);
  std::vector<std::string> entries = Queue.Entries();
  struct Row {
    JADinfo Info;
    SuiteVerdict Verdict;
  };
  std::vector<Row> read;
  read.reserve(entries.size());
  std::optional<RefreshProblem> problem;
  for (const std::string& entry : entries) {
    try {
      JADinfo info = ReadJADinfo(entry);
      read.push_back(Row{std::move(info), Checker.Check(entry)});
    } catch (const std::exception& error) {
      // A row of its own that says why; the rows after it are read as usual.
      const std::string descriptor = DescriptorPathOf(entry);
      std::string reason = base::OneLine(error.what());
      read.push_back(
          Row{JADinfo{BareFileName(descriptor), {}, {}}, UnreadableDescriptorVerdict(reason)});
      if (!problem) {
        problem = RefreshProblem{descriptor, std::current_exception(), std::move(reason)};
      }
    }
  }
  // The whole refresh reaches the window as one task, so a long queue costs
  // one hand-off, not one per row.
  const bool blank = entries.empty();
  const int rows = blank ? 2 : static_cast<int>(entries.size()) + 1;
  Hand.Post([this, blank, rows, read = std::move(read), entries = std::move(entries)]() mutable {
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
    Shown = std::move(entries);
  });
  return problem;
}

void Uploader::RefuseUnservable(const std::string& archivePath) {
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

void Uploader::RemoveShownRow(int row) {
  if (row < 1 || static_cast<std::size_t>(row) > Shown.size()) {
    return;
  }
  bool queueEmpty = false;
  if (Queue.Take(Shown[static_cast<std::size_t>(row) - 1], queueEmpty)) {
    AfterRemoval(queueEmpty);
  }
}

std::string Uploader::HeadArchive(const std::string& wantedName) const {
  const std::vector<std::string> entries = Queue.Entries();
  if (entries.empty()) {
    throw base::EListError(0);
  }
  return ServedOf(entries, wantedName);
}

std::optional<std::string> Uploader::PeekHeadArchive(const std::string& wantedName) const {
  const std::vector<std::string> entries = Queue.Entries();
  return entries.empty() ? std::nullopt : std::optional<std::string>(ServedOf(entries, wantedName));
}

std::string Uploader::TakeHeadArchive(bool& queueEmpty, const std::string& wantedName) {
  for (;;) {
    const std::string served = HeadArchive(wantedName);
    if (Queue.Take(served, queueEmpty)) {
      return served;
    }
    // Another download or a Remove took it meanwhile: look again.
  }
}

void Uploader::AfterTaking(bool queueEmpty) {
  Log("Midlet removed");
  if (const std::optional<RefreshProblem> problem = Refresh()) {
    Log("Descriptor not readable: " + problem->DescriptorPath + " (" + problem->Reason + ")");
  }
  if (queueEmpty) {
    Log("Midlet list is empty!");
  }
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
    Refresh();  // a descriptor that cannot be read has its row; nothing to raise
  } catch (...) {
    // Out of memory: the grid catches up with the next refresh.
  }
}

void Uploader::ShowTransfer(const Transfer& transfer) {
  Hand.Post([this, transfer] { View.ShowTransfer(transfer); });
}

// Reordering by the user.

bool Uploader::MoveSuite(int row, int toRow) {
  const auto shows = [this](int r) {
    return r >= 1 && static_cast<std::size_t>(r) <= Shown.size();
  };
  if (!shows(row) || !shows(toRow) ||
      !Queue.Move(Shown[static_cast<std::size_t>(row) - 1],
                  Shown[static_cast<std::size_t>(toRow) - 1])) {
    return false;
  }
  Refresh();
  return true;
}

}  // namespace app
