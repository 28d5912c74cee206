// A window stand-in for the uploader core: it keeps the log lines, the
// grid cells and the transfer updates as plain containers.
//
// Threading: as the window, it is updated on the thread that drains the
// core's dispatcher (the test's); only the count of drain requests may
// change from other threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/UploaderView.h"

namespace testsupport {

class FakeView : public app::UploaderView {
 public:
  void AppendLogLine(const std::string& line) override { LogLines.push_back(line); }
  void AppendLogLines(const std::vector<std::string>& lines) override {
    LogBatches.push_back(lines.size());
    UploaderView::AppendLogLines(lines);
  }
  void SetGridRowCount(int rows) override {
    RowCount = rows;
    for (auto it = Cells.begin(); it != Cells.end();) {
      it = it->first.second >= rows ? Cells.erase(it) : std::next(it);
    }
  }
  void SetGridCell(int col, int row, const std::string& text) override { Cells[{col, row}] = text; }
  void SetGridRowVerdict(int row, const app::SuiteVerdict& verdict) override {
    Verdicts[row] = verdict;
  }
  void ShowTransfer(const app::Transfer& transfer) override { Transfers.push_back(transfer); }
  void RequestDrain() override { ++DrainRequests; }

  std::string Cell(int col, int row) const {
    auto it = Cells.find({col, row});
    return it == Cells.end() ? std::string() : it->second;
  }
  // The log lines without their time text.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string& line : LogLines) {
      messages.push_back(line.substr(line.find(" - ") + 3));
    }
    return messages;
  }
  // The grid's data rows as "name|version|size".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row < RowCount; ++row) {
      rows.push_back(Cell(0, row) + "|" + Cell(1, row) + "|" + Cell(2, row));
    }
    return rows;
  }

  // The updates of one transfer, in order.
  std::vector<app::Transfer> TransferUpdates(std::uint64_t id) const {
    std::vector<app::Transfer> updates;
    for (const app::Transfer& transfer : Transfers) {
      if (transfer.Id == id) {
        updates.push_back(transfer);
      }
    }
    return updates;
  }

  std::vector<std::string> LogLines;
  // The number of lines of each batch the core handed over, in order.
  std::vector<std::size_t> LogBatches;
  std::vector<app::Transfer> Transfers;
  std::map<std::pair<int, int>, std::string> Cells;
  std::map<int, app::SuiteVerdict> Verdicts;  // by row, as last set
  int RowCount = 2;
  std::atomic<int> DrainRequests{0};
};

}  // namespace testsupport
