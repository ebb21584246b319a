#pragma once
// The search bar above a list window's grid: a button choosing the columns to search (its menu
// has one item per choice; a click on the button moves to the next), the search edit, and up
// and down buttons that step to the previous or next matching row. The grid's focused row
// becomes the result; the edit turns red when nothing matched. In a grouped grid (a tree) the
// search walks the records, the rows without children, in the order the grid shows them
// (collapsed groups included) and never stops on a group row; a record found inside a
// collapsed group is shown.
#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "framework/search_edit.h"

class QAbstractItemView;
class QToolButton;

namespace orv::framework {

struct SearchChoice {
  QString caption;
  std::vector<int> columns;  // of the grid's model
};

struct SearchBarOptions {
  bool searchOnEdit = false;  // search from the first row on every change of the text
  bool skipBlank = false;     // a text of blanks only is not searched (the edit goes white)
  // Among the rows without children, those the search may stop on (all when unset): a grid's
  // new row, for one, is no record.
  std::function<bool(const QModelIndex&)> isRecord;
};

class GridSearchBar : public QWidget {
 public:
  // Searches the rows `view` shows (its model in its order). `choices` must not be empty; the
  // first is chosen.
  GridSearchBar(QAbstractItemView* view, std::vector<SearchChoice> choices, SearchBarOptions options = {}, QWidget* parent = nullptr);

  TovTextEdit* edit() const { return edit_; }
  QToolButton* columnsButton() const { return columns_; }
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }
  int choice() const { return choice_; }
  void Choose(int index);
  // A step from the focused row: forward for the down button, backward for the up one.
  // Returns the record found, its position among the records (-1: none; the view is then
  // left without a current row).
  int Step(bool forward);

 private:
  struct Row {
    QModelIndex index;  // column 0
    bool record;        // false: a group row or a row that is no record
  };
  // Every row in the grid's order, collapsed groups included; the records among them.
  std::vector<Row> Rows() const;
  std::vector<QModelIndex> Records() const;
  // LocateGridRecord over `records` from `current` (a record, another row, or none).
  int Search(const std::vector<QModelIndex>& records, const QModelIndex& current, bool forward) const;
  void Show(const QModelIndex& found);

  QAbstractItemView* view_;
  std::vector<SearchChoice> choices_;
  SearchBarOptions options_;
  int choice_ = 0;
  QToolButton* columns_;
  TovTextEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace orv::framework
