#include "ui/TStringGrid.h"

#include <QHeaderView>

namespace ui {

namespace {
constexpr int kRowHeight = 18;
const QColor kRejectedTint(255, 214, 214);
constexpr int kColumnWidths[] = {201, 64, 64};
}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
  setColumnCount(3);
  setHorizontalHeaderLabels({QString(), QString(), QString()});
  for (int col = 0; col < 3; ++col) {
    setColumnWidth(col, kColumnWidths[col]);
  }
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setFixedHeight(kRowHeight);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(kRowHeight);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  setShowGrid(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(false);
  SetRowCount(2);
}

void TStringGrid::SetRowCount(int rows) {
  setRowCount(rows > 1 ? rows - 1 : 0);
}

QString TStringGrid::Cell(int col, int row) const {
  const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
  return cell ? cell->text() : QString();
}

void TStringGrid::SetCell(int col, int row, const QString& text) {
  if (row == 0) {
    setHorizontalHeaderItem(col, new QTableWidgetItem(text));  // the table owns it
    return;
  }
  if (QTableWidgetItem* cell = item(row - 1, col)) {
    cell->setText(text);
  } else {
    setItem(row - 1, col, new QTableWidgetItem(text));  // the table owns it
  }
}

void TStringGrid::SetRowNote(int row, bool tinted, const QString& toolTip) {
  for (int col = 0; col < columnCount(); ++col) {
    if (item(row - 1, col) == nullptr) {
      SetCell(col, row, QString());
    }
    QTableWidgetItem* cell = item(row - 1, col);
    cell->setBackground(tinted ? QBrush(kRejectedTint) : QBrush());
    cell->setToolTip(toolTip);
  }
}

bool TStringGrid::RowTinted(int row) const {
  const QTableWidgetItem* cell = item(row - 1, 0);
  return cell && cell->background().style() != Qt::NoBrush;
}

QString TStringGrid::RowToolTip(int row) const {
  const QTableWidgetItem* cell = item(row - 1, 0);
  return cell ? cell->toolTip() : QString();
}

int TStringGrid::Row() const {
  return currentRow() < 0 ? 1 : currentRow() + 1;
}

void TStringGrid::SetRow(int row) {
  setCurrentCell(row - 1, currentColumn() < 0 ? 0 : currentColumn());
}

}  // namespace ui
