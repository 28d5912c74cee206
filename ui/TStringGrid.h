// A grid of text cells addressed the classic way: column and row from 0,
// row 0 being the fixed header row (shown as the table's header), so
// RowCount() counts the header too.
//
// The user may ask to move a data row (the current one with Ctrl+Up and
// Ctrl+Down, or any by dragging it onto another row); the grid does not move
// anything itself but tells OnMoveRow, whose owner reorders what the rows
// show and writes the grid again.
//
// Threading: main thread only, like every widget.
#pragma once

#include <QTableWidget>

#include <functional>

namespace ui {

class TStringGrid : public QTableWidget {
 public:
  explicit TStringGrid(QWidget* parent);

  int RowCount() const { return rowCount() + 1; }
  // Sets the row count including the header row (at least 2: header and one
  // data row); rows beyond the new count disappear.
  void SetRowCount(int rows);
  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  // Tints a data row (or clears its tint) and sets the tooltip of its cells.
  void SetRowNote(int row, bool tinted, const QString& toolTip);
  bool RowTinted(int row) const;
  QString RowToolTip(int row) const;

  // The row holding the focus, at least 1 (row 0 is fixed).
  int Row() const;
  void SetRow(int row);

  // Asked to move the data row row to the place of toRow (rows from 1,
  // both within the grid, never equal).
  std::function<void(int row, int toRow)> OnMoveRow;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Dragged rows carry their row number only; a drop anywhere asks OnMoveRow
  // (dropping below the last row means the last row).
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
  bool dropMimeData(int row, int column, const QMimeData* data, Qt::DropAction action) override;
  void dropEvent(QDropEvent* event) override;
  // The drag carries the current row and never removes cells when it ends:
  // the item view's own drag would clear the dragged cells after a move.
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  // Calls OnMoveRow when both rows are data rows and differ.
  bool AskToMove(int row, int toRow);
};

}  // namespace ui
