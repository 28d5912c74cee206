#include "app/Uploader.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "app/DescriptorText.h"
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

// The suite served next among the entries (not empty), given the first
// whose descriptor opens as the readers open it (end: none does, and the
// head is served): that one, or one named wantedName before it.
std::string ServedOf(const std::vector<std::string>& entries,
                     std::vector<std::string>::const_iterator served,
                     const std::string& wantedName) {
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
  Hand.PostLine(LogTime() + " - " + message);
}

std::string Uploader::LogTime() const {
  return LongTimeText(Now());
}

void Uploader::UpdateList() {
  if (const std::optional<RefreshProblem> problem = Refresh()) {
    std::rethrow_exception(problem->Error);
  }
}

// A refresh reads only what changed: a suite whose two files keep their
// stamps keeps the row read before. Each descriptor is still looked at, so a
// descriptor that went, or whose permissions changed, or that someone locked,
// is reported by the very next refresh, as when every descriptor was read.
std::optional<Uploader::RefreshProblem> Uploader::Refresh() {
  base::MutexLock hold(RefreshLock);
  std::vector<std::string> entries = Queue.Entries();
  const base::HeldLocks locks = base::HeldLocks::Snapshot();
  base::FileStamper stamps;
  std::vector<SharedRow> rows;
  rows.reserve(entries.size());
  std::optional<RefreshProblem> problem;
  std::size_t unreadable = 0;
  for (const std::string& entry : entries) {
    try {
      rows.push_back(RowOf(entry, locks, stamps));
    } catch (const std::exception& error) {
      // A row of its own that says why; the rows after it are read as usual.
      ++unreadable;
      const std::string descriptor = DescriptorPathOf(entry);
      std::string reason = base::OneLine(error.what());
      rows.push_back(std::make_shared<const GridRow>(
          GridRow{JADinfo{BareFileName(descriptor), {}, {}}, UnreadableDescriptorVerdict(reason)}));
      if (!problem) {
        problem = RefreshProblem{descriptor, std::current_exception(), std::move(reason)};
      }
    }
  }
  ForgetLeft(entries, entries.size() - unreadable);
  // The whole refresh reaches the window as one task, so a long queue costs
  // one hand-off, not one per row.
  Hand.Post([this, rows = std::move(rows), entries = std::move(entries)]() mutable {
    ShowRows(std::move(rows), std::move(entries));
  });
  return problem;
}

Uploader::SharedRow Uploader::RowOf(const std::string& entry, const base::HeldLocks& locks,
                                    base::FileStamper& stamps) {
  const std::string descriptor = DescriptorPathOf(entry);
  // Stamps first: a file that changes while it is read gets a new stamp, and
  // the next refresh reads it again.
  ReadRow fresh{stamps.Of(descriptor), stamps.Of(entry), {}};
  const auto known = Read.find(entry);
  if (known != Read.end() && fresh.Descriptor.Valid() &&
      known->second.Descriptor == fresh.Descriptor && known->second.Archive == fresh.Archive &&
      (!locks.MayHold(fresh.Descriptor.Inode) || DescriptorOpens(entry))) {
    return known->second.Row;
  }
  if (known != Read.end()) {
    Read.erase(known);
  }
  fresh.Row = std::make_shared<const GridRow>(
      GridRow{ReadJADinfo(entry), CheckSuiteFiles(descriptor, entry)});
  Read.emplace(entry, fresh);
  return fresh.Row;
}

void Uploader::ForgetLeft(const std::vector<std::string>& entries, std::size_t rowsRead) {
  if (Read.size() <= rowsRead) {
    return;  // the rows of this refresh are all there is
  }
  std::unordered_map<std::string, ReadRow> kept;
  kept.reserve(entries.size());
  for (const std::string& entry : entries) {
    if (auto node = Read.extract(entry)) {
      kept.insert(std::move(node));
    }
  }
  Read = std::move(kept);
}

void Uploader::ShowRows(std::vector<SharedRow> rows, std::vector<std::string> entries) {
  const bool blank = entries.empty();
  View.SetGridRowCount(blank ? 2 : static_cast<int>(entries.size()) + 1);
  if (blank) {
    for (int col = 0; col < 3; ++col) {
      View.SetGridCell(col, 1, std::string());
    }
    View.SetGridRowVerdict(1, SuiteVerdict{});
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < ShownRows.size() && (ShownRows[i] == rows[i] || *ShownRows[i] == *rows[i])) {
      continue;  // the grid shows it already
    }
    const int row = static_cast<int>(i) + 1;
    View.SetGridCell(0, row, rows[i]->Info.Name);
    View.SetGridCell(1, row, rows[i]->Info.Version);
    View.SetGridCell(2, row, rows[i]->Info.Size);
    View.SetGridRowVerdict(row, rows[i]->Verdict);
  }
  ShownRows = std::move(rows);
  Shown = std::move(entries);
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
  std::optional<std::string> served = PeekHeadArchive(wantedName);
  if (!served) {
    throw base::EListError(0);
  }
  return *served;
}

// Nearly always the head's descriptor opens: a few entries are looked at
// first, and the whole queue only when none of them will do.
std::vector<std::string> Uploader::Servable(const std::function<bool(const std::string&)>& usable,
                                            std::size_t& served) const {
  constexpr std::size_t kFirstLook = 8;
  std::vector<std::string> entries = Queue.Front(kFirstLook);
  auto found = std::find_if(entries.cbegin(), entries.cend(), usable);
  if (found == entries.cend() && entries.size() == kFirstLook) {
    entries = Queue.Entries();
    found = std::find_if(entries.cbegin(), entries.cend(), usable);
  }
  served = static_cast<std::size_t>(found - entries.cbegin());
  return entries;
}

std::optional<std::string> Uploader::PeekHeadArchive(const std::string& wantedName) const {
  std::size_t served = 0;
  const std::vector<std::string> entries = Servable(DescriptorOpens, served);
  if (entries.empty()) {
    return std::nullopt;
  }
  return ServedOf(entries, entries.cbegin() + static_cast<std::ptrdiff_t>(served), wantedName);
}

std::string Uploader::HeadDescriptor(std::optional<std::vector<std::string>>& lines) const {
  std::size_t served = 0;
  const std::vector<std::string> entries = Servable(
      [&lines](const std::string& entry) {
        try {
          lines = ReadDescriptorLines(DescriptorPathOf(entry));
          return true;
        } catch (const std::exception&) {
          return false;
        }
      },
      served);
  if (entries.empty()) {
    throw base::EListError(0);
  }
  if (served == entries.size()) {
    lines.reset();
    return entries.front();
  }
  return entries[served];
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
