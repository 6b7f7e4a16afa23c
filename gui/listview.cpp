/*
 * A report list built from a flat table model of strings, ListModel, shown by a QTreeView with no
 * tree decoration. ListModel keeps the column titles and, for each row, a vector of cells exactly
 * as wide as the title list. Column insertion widens every existing row, and a new row starts at
 * the current width. ListView turns the program's row and column index calls into model calls, and
 * clamps or bounds-checks out-of-range positions instead of failing. Its selection follows the
 * fullrow_ flag. Its mouse overrides run Qt's default handling and then the onrightclick and
 * ondoubleclick hooks.
 */
#include "gui/listview.h"

#include <algorithm>
#include <vector>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>

#include "gui/dialogunits.h"

// Invariant: rows_[r].size() == titles_.size() for every r, which data() relies on when it indexes
// a cell without checking.
class ListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // A flat table, so any valid parent has no children.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
  }
  // Only the display role carries text. A valid index always lies inside the table, given the
  // invariant above.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return rows_[index.row()][index.column()];
  }
  // Horizontal headings come from titles_. Left alignment is returned for any section in either
  // orientation.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
        section < columnCount())
      return titles_[section];
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
  }

  // Out-of-range positions are clamped: on a 3-column table, 7 appends at 3 and -1 inserts at 0.
  // The begin and end calls bracket the change so attached views update.
  int insertcolumn(int position, const QString& title) {
    position = std::clamp(position, 0, columnCount());
    beginInsertColumns({}, position, position);
    titles_.insert(titles_.begin() + position, title);
    for (std::vector<QString>& row : rows_) row.insert(row.begin() + position, QString());
    endInsertColumns();
    return position;
  }
  QString title(int column) const { return titles_[column]; }

  // With no columns the row has no cells and `text` is lost, which is why columns must exist
  // before rows.
  int insertrow(int row, const QString& text) {
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    std::vector<QString> cells(titles_.size());
    if (!cells.empty()) cells[0] = text;
    rows_.insert(rows_.begin() + row, std::move(cells));
    endInsertRows();
    return row;
  }
  // Returns false without change when out of range. Otherwise only that one cell is reported
  // changed.
  bool settext(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
    rows_[row][column] = text;
    QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
  }
  // An out-of-range cell reads as empty, the same as a cell that was never set.
  QString text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return rows_[row][column];
  }
  // Removes the rows only. The columns and their titles stay.
  void clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
  }

 private:
  std::vector<QString> titles_;
  std::vector<std::vector<QString>> rows_;
};

// The model is parented to the view, so Qt frees it along with the view.
ListView::ListView(QWidget* parent) : QTreeView(parent), model_(new ListModel(this)) {
  setModel(model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);  // keeps long lists fast to fill and scroll
  setAllColumnsShowFocus(false);
  // The default is cell selection with several items at once. SetFullRowSelect and
  // SetSingleSelection change this later.
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without stretch and moving, each column keeps the width InsertColumn gave it and its inserted
  // position.
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int ListView::InsertColumn(int position, const std::string& title, int width) {
  int at = model_->insertcolumn(position, QString::fromStdString(title));
  // As wide as the font makes the given width, and never narrower than the
  // heading.
  setColumnWidth(at, std::max(scaledcolumnwidth(width, font()), header()->sectionSizeHint(at)));
  return at;
}

int ListView::GetColumnCount() const { return model_->columnCount(); }
std::string ListView::GetColumnTitle(int column) const {
  if (column < 0 || column >= model_->columnCount()) return {};
  return model_->title(column).toStdString();
}

int ListView::InsertItem(int row, const std::string& text) {
  return model_->insertrow(row, QString::fromStdString(text));
}
bool ListView::SetItemText(int row, int column, const std::string& text) {
  return model_->settext(row, column, QString::fromStdString(text));
}
std::string ListView::GetItemText(int row, int column) const {
  return model_->text(row, column).toStdString();
}
int ListView::GetItemCount() const { return model_->rowCount(); }
void ListView::DeleteAllItems() { model_->clear(); }

// The lowest row among all selected cells, so it does not depend on the order of selection.
// Returns -1 when nothing is selected.
int ListView::GetFirstSelectedItem() const {
  int first = -1;
  for (const QModelIndex& index : selectionModel()->selectedIndexes())
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void ListView::SelectItem(int row) {
  // Does nothing for a row outside the list or for a list without columns, since there is no cell
  // to select.
  if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) return;
  QModelIndex cell = model_->index(row, 0);
  // NoUpdate adds no flag, so without full-row mode only the column-0 cell is selected.
  auto flags = QItemSelectionModel::ClearAndSelect |
               (fullrow_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
  selectionModel()->setCurrentIndex(cell, flags);
}

void ListView::SetFullRowSelect(bool on) {
  fullrow_ = on;
  // Keeps the view's behaviour and focus drawing in step with fullrow_, which the selection calls
  // read.
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  setAllColumnsShowFocus(on);
}
bool ListView::FullRowSelect() const { return fullrow_; }

void ListView::SetSingleSelection(bool on) {
  setSelectionMode(on ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

QRect ListView::CellLabelRect(int row, int column) const {
  QModelIndex cell = model_->index(row, column);
  if (!cell.isValid()) return {};
  QRect area = visualRect(cell);
  // visualRect is in viewport coordinates, so it is mapped to the screen here.
  return QRect(viewport()->mapToGlobal(area.topLeft()), area.size());
}

void ListView::mousePressEvent(QMouseEvent* event) {
  // Qt's own press handling runs first, then a right click on a cell selects that cell (or row)
  // before calling the hook. A click on empty space calls nothing.
  QTreeView::mousePressEvent(event);
  if (event->button() != Qt::RightButton || !onrightclick) return;
  QModelIndex cell = indexAt(event->position().toPoint());
  if (cell.isValid()) {
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                (fullrow_ ? QItemSelectionModel::Rows
                                                          : QItemSelectionModel::NoUpdate));
    onrightclick(cell.row(), cell.column());
  }
}

// The hook runs only when the double click lands on a cell.
void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  QModelIndex cell = indexAt(event->position().toPoint());
  if (cell.isValid() && ondoubleclick) ondoubleclick(cell.row(), cell.column());
}
