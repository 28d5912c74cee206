// What the uploader core needs of its window: the activity log list and the
// suite grid. The window implements it with its widgets; tests and
// benchmarks implement it with plain containers.
//
// Threading: the core calls every method on the main thread only (through
// MainThreadDispatcher), except RequestDrain, which any thread may call.
#pragma once

#include <string>
#include <vector>

#include "app/SuiteCheck.h"
#include "app/Transfer.h"

namespace app {

class UploaderView {
 public:
  virtual ~UploaderView() = default;

  // Appends a line at the end of the log list and selects it.
  virtual void AppendLogLine(const std::string& line) = 0;
  // Appends lines (at least one) at the end of the log list, in their order,
  // and selects the last. Lines that arrive together come in one call; a
  // window whose cost per call is high takes them in one go, others get
  // each line through AppendLogLine.
  virtual void AppendLogLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      AppendLogLine(line);
    }
  }
  // Sets the grid's row count (the header row counts as a row).
  virtual void SetGridRowCount(int rows) = 0;
  // Sets the text of the grid cell at column col, row row.
  virtual void SetGridCell(int col, int row, const std::string& text) = 0;
  // Shows what a handset would say of the suite in a grid row (row from 1);
  // an empty verdict text clears the row's note. Windows that show no notes
  // ignore it.
  virtual void SetGridRowVerdict(int /*row*/, const SuiteVerdict& /*verdict*/) {}
  // The state of an archive being sent: when it starts, now and then while
  // it goes (at most about ten times a second), and once when it has ended.
  // Windows that show no transfers ignore it.
  virtual void ShowTransfer(const Transfer& /*transfer*/) {}
  // Asks the main thread to call MainThreadDispatcher::Drain soon. Called
  // from any thread; must not wait for the main thread.
  virtual void RequestDrain() = 0;
};

}  // namespace app
