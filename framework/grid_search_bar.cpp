/*
 * Turns the grid's model into a flat list of rows in display order and picks out the records among
 * them. It hands LocateGridRecord a text lookup over those records, with no wrap. The up and down
 * buttons, and each text change when searchOnEdit is set, run a search. Show then moves the view's
 * current index to the result or clears it, and tints the edit by the outcome. choice_ selects the
 * columns searched, and Choose keeps the button's caption in step with it.
 */
#include "framework/grid_search_bar.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "framework/grid_search.h"

namespace orv::framework {

GridSearchBar::GridSearchBar(QAbstractItemView* view, std::vector<SearchChoice> choices, SearchBarOptions options, QWidget* parent)
    : QWidget(parent), view_(view), choices_(std::move(choices)), options_(options) {
  columns_ = new QToolButton(this);
  columns_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(columns_);
  for (int i = 0; i < static_cast<int>(choices_.size()); ++i)
    connect(menu->addAction(choices_[static_cast<size_t>(i)].caption), &QAction::triggered, this, [this, i] { Choose(i); });
  columns_->setMenu(menu);
  // A click on the button itself cycles through the choices: with three, choice 2 goes back to 0.
  connect(columns_, &QToolButton::clicked, this, [this] { Choose((choice_ + 1) % static_cast<int>(choices_.size())); });
  edit_ = new TovTextEdit(this);
  edit_->setAutoFillBackground(true);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { Step(false); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(true); });
  if (options_.searchOnEdit)
    connect(edit_, &QLineEdit::textChanged, this, [this] {
      const std::vector<QModelIndex> records = Records();
      // An invalid current index means start -1, so every edit searches from the first record.
      const int found = Search(records, QModelIndex(), true);
      Show(found < 0 ? QModelIndex() : records[static_cast<size_t>(found)]);
    });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(columns_);
  layout->addWidget(edit_, 1);
  layout->addWidget(up_);
  layout->addWidget(down_);
  Choose(0);
}

void GridSearchBar::Choose(int index) {
  choice_ = index;
  columns_->setText(choices_[static_cast<size_t>(index)].caption);
}

std::vector<GridSearchBar::Row> GridSearchBar::Rows() const {
  std::vector<Row> rows;
  const QAbstractItemModel* model = view_->model();
  if (!model) return rows;
  // Depth first: a group's rows follow the group row, as the grid shows them.
  const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
      const QModelIndex row = model->index(r, 0, parent);
      const bool group = model->hasChildren(row);
      // A row with children is never a record; a leaf is one unless isRecord is set and refuses
      // it.
      rows.push_back({row, !group && (!options_.isRecord || options_.isRecord(row))});
      if (group) walk(row);
    }
  };
  walk(view_->rootIndex());
  return rows;
}

std::vector<QModelIndex> GridSearchBar::Records() const {
  std::vector<QModelIndex> records;
  for (const Row& r : Rows())
    if (r.record) records.push_back(r.index);
  return records;
}

int GridSearchBar::Search(const std::vector<QModelIndex>& records, const QModelIndex& current, bool forward) const {
  // Records hold column 0, so the current cell is compared through its row's column-0 sibling.
  const QModelIndex at = current.siblingAtColumn(0);
  const auto it = std::find(records.begin(), records.end(), at);
  // From a row that is no record (a group row) the search starts where that row stands: an
  // empty row in its place, which never matches.
  int gap = -1;
  if (at.isValid() && it == records.end()) {
    // gap counts the records before the current non-record row: for the rows G1, R1, R2, G2
    // (current), R3 it is 2.
    gap = 0;
    for (const Row& r : Rows()) {
      if (r.index == at) break;
      gap += r.record ? 1 : 0;
    }
  }
  // The empty row at gap adds one position: in that example the search sees R1, R2, empty, R3, and
  // position 3 maps back to record 2, which is R3.
  const int count = static_cast<int>(records.size()) + (gap >= 0 ? 1 : 0);
  const auto record = [gap](int row) { return gap >= 0 && row > gap ? row - 1 : row; };
  const GridText text = [&](int row, int column) {
    if (row == gap) return QString();
    return records[static_cast<size_t>(record(row))].siblingAtColumn(column).data(Qt::DisplayRole).toString();
  };
  const int start = gap >= 0 ? gap : it == records.end() ? -1 : static_cast<int>(it - records.begin());
  // With no wrap, a search that reaches the end reports nothing instead of jumping back to the
  // other end.
  const int found = LocateGridRecord(count, text, choices_[static_cast<size_t>(choice_)].columns, start, edit_->text(), false, forward);
  return found < 0 ? -1 : record(found);
}

void GridSearchBar::Show(const QModelIndex& found) {
  if (found.isValid()) {
    // The current column is kept; with no valid current index the column is -1 and column 0 is
    // used.
    const QModelIndex cell = found.siblingAtColumn(std::max(0, view_->currentIndex().column()));
    view_->setCurrentIndex(cell);
    view_->scrollTo(cell);  // a tree opens the collapsed groups above it
  } else {
    view_->setCurrentIndex(QModelIndex());
  }
  QPalette p = edit_->palette();
  p.setColor(QPalette::Base, SearchResultColor(found.isValid(), palette()));
  edit_->setPalette(p);
}

int GridSearchBar::Step(bool forward) {
  const std::vector<QModelIndex> records = Records();
  // A blank text gives the edit its normal colour, leaves the view as it is and returns the
  // current row's position among the records, or -1.
  if (options_.skipBlank && edit_->text().trimmed().isEmpty()) {
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, SearchResultColor(true, palette()));
    edit_->setPalette(p);
    const auto it = std::find(records.begin(), records.end(), view_->currentIndex().siblingAtColumn(0));
    return it == records.end() ? -1 : static_cast<int>(it - records.begin());
  }
  const int found = Search(records, view_->currentIndex(), forward);
  Show(found < 0 ? QModelIndex() : records[static_cast<size_t>(found)]);
  return found;
}

}  // namespace orv::framework
