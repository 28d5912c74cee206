/*
 * Maps classic grid addressing onto a QTableWidget: row 0 is the horizontal header and data row r
 * is table row r-1, so every accessor subtracts one. Moves are only requested, never made here:
 * Ctrl+Up/Down and drag-and-drop both go through AskToMove, which calls OnMoveRow only for two
 * distinct data rows, and the owner then rewrites the cells. A drag carries just the current row
 * number, in a MIME type private to this grid.
 */
#include "ui/TStringGrid.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace ui {

namespace {
constexpr int kRowHeight = 18;
const QColor kRejectedTint(255, 214, 214);
constexpr int kColumnWidths[] = {201, 64, 64};
// What a dragged row carries: its row number (from 1) as text.
const QString kRowMimeType = QStringLiteral("application/x-java-uploader-grid-row");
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
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDropIndicatorShown(true);
  // Becomes setRowCount(1): the header plus one empty data row.
  SetRowCount(2);
}

void TStringGrid::SetRowCount(int rows) {
  // Example: 5 rows gives 4 table rows; 1 or 0 gives none, leaving only the header.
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
    // Background and tooltip live on items, so a cell never written gets an empty item first;
    // otherwise that cell could not be tinted.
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
  // Only column 0 is read; a cleared tint is a default QBrush whose style is NoBrush, so a cleared
  // row reads as untinted.
  return cell && cell->background().style() != Qt::NoBrush;
}

QString TStringGrid::RowToolTip(int row) const {
  const QTableWidgetItem* cell = item(row - 1, 0);
  return cell ? cell->toolTip() : QString();
}

int TStringGrid::Row() const {
  // With no current cell this answers 1, so the first data row stands in.
  return currentRow() < 0 ? 1 : currentRow() + 1;
}

void TStringGrid::SetRow(int row) {
  setCurrentCell(row - 1, currentColumn() < 0 ? 0 : currentColumn());
}

bool TStringGrid::AskToMove(int row, int toRow) {
  const auto isDataRow = [this](int r) { return r >= 1 && r <= rowCount(); };
  if (!OnMoveRow || !isDataRow(row) || !isDataRow(toRow) || row == toRow) {
    return false;
  }
  OnMoveRow(row, toRow);
  return true;
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  const bool up = event->key() == Qt::Key_Up;
  if (event->modifiers() == Qt::ControlModifier && (up || event->key() == Qt::Key_Down)) {
    // On the first row, Row()-1 is 0 and on the last, Row()+1 is past rowCount(); AskToMove
    // rejects both. The key is accepted either way, so the base class does not also move the
    // cursor.
    AskToMove(Row(), up ? Row() - 1 : Row() + 1);
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

QStringList TStringGrid::mimeTypes() const {
  return {kRowMimeType};
}

// The row dragged is the current one: the row the drag started on.
QMimeData* TStringGrid::mimeData(const QList<QTableWidgetItem*>& items) const {
  if (items.isEmpty()) {
    return nullptr;
  }
  auto* data = new QMimeData;  // the drag (or the caller) takes it
  data->setData(kRowMimeType, QByteArray::number(Row()));
  return data;
}

bool TStringGrid::dropMimeData(int row, int, const QMimeData* data, Qt::DropAction) {
  bool known = false;
  const int dragged = data ? data->data(kRowMimeType).toInt(&known) : 0;
  // row is a table row from 0, clamped to the last table row, then turned into a grid row.
  // Example: 4 data rows and a drop below them come in as 4, giving min(4, 3)+1 = 4, the last row.
  // Data that is not a number leaves known false and nothing moves.
  return known && AskToMove(dragged, std::min(row, rowCount() - 1) + 1);
}

void TStringGrid::startDrag(Qt::DropActions) {
  // mimeData gives null for an empty selection, so no drag starts with nothing selected.
  QMimeData* data = mimeData(selectedItems());
  if (data == nullptr) {
    return;
  }
  auto* drag = new QDrag(this);  // the grid owns it; Qt may free it sooner
  drag->setMimeData(data);       // the drag takes it
  drag->exec(Qt::MoveAction);
}

void TStringGrid::dropEvent(QDropEvent* event) {
  // Drags that did not start in this grid are not taken here.
  if (event->source() != this) {
    event->ignore();
    return;
  }
  const QModelIndex at = indexAt(event->position().toPoint());
  dropMimeData(at.isValid() ? at.row() : rowCount(), 0, event->mimeData(), Qt::MoveAction);
  // The rows are written anew by whoever moved the suite: the drag must not
  // remove the dragged cells.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace ui
