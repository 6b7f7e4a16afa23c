// A report-style list: rows of texts under column headings, with the
// row-at-a-time operations the program's lists use. Columns are inserted at
// a position, so inserting every column at 0 shows them in reverse order.
#pragma once

#include <functional>
#include <string>

#include <QRect>
#include <QTreeView>

class ListModel;

class ListView : public QTreeView {
 public:
  explicit ListView(QWidget* parent = nullptr);

  // Returns the position the column took. `width` is in pixels of the
  // classic dialog font: the column is as wide as that in the list's font,
  // and at least as wide as its heading.
  int InsertColumn(int position, const std::string& title, int width);
  int GetColumnCount() const;
  std::string GetColumnTitle(int column) const;

  // Inserts a row at `row` (clamped to the end) with `text` in column 0.
  int InsertItem(int row, const std::string& text);
  bool SetItemText(int row, int column, const std::string& text);
  std::string GetItemText(int row, int column) const;
  int GetItemCount() const;
  void DeleteAllItems();

  // Selection: the first selected row, or -1.
  int GetFirstSelectedItem() const;
  void SelectItem(int row);
  // Whole-row selection (the list's extended style); off selects one cell.
  void SetFullRowSelect(bool on);
  bool FullRowSelect() const;
  void SetSingleSelection(bool on);

  // The label area of a cell in screen coordinates (empty when out of range).
  QRect CellLabelRect(int row, int column) const;

  // Handlers for a right click and a double click on a cell (row, column).
  std::function<void(int, int)> onrightclick;
  std::function<void(int, int)> ondoubleclick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  ListModel* model_;
  bool fullrow_ = false;
};
