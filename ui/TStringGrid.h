// A grid of text cells addressed the classic way: column and row from 0,
// row 0 being the fixed header row (shown as the table's header), so
// RowCount() counts the header too.
//
// Threading: main thread only, like every widget.
#pragma once

#include <QTableWidget>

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
};

}  // namespace ui
