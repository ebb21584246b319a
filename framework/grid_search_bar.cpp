#include "framework/grid_search_bar.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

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
  connect(columns_, &QToolButton::clicked, this, [this] { Choose((choice_ + 1) % static_cast<int>(choices_.size())); });
  edit_ = new TovTextEdit(this);
  edit_->setAutoFillBackground(true);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { Step(false); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(true); });
  if (options_.searchOnEdit) connect(edit_, &QLineEdit::textChanged, this, [this] { Show(Search(-1, true)); });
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

int GridSearchBar::Search(int start, bool forward) {
  const QAbstractItemModel* model = view_->model();
  if (!model) return -1;
  const GridText text = [model](int row, int column) { return model->index(row, column).data(Qt::DisplayRole).toString(); };
  return LocateGridRecord(model->rowCount(), text, choices_[static_cast<size_t>(choice_)].columns, start, edit_->text(), false, forward);
}

void GridSearchBar::Show(int row) {
  QAbstractItemModel* model = view_->model();
  if (row >= 0 && model) view_->setCurrentIndex(model->index(row, std::max(0, view_->currentIndex().column())));
  else view_->setCurrentIndex(QModelIndex());
  QPalette p = edit_->palette();
  p.setColor(QPalette::Base, SearchResultColor(row >= 0, palette()));
  edit_->setPalette(p);
}

int GridSearchBar::Step(bool forward) {
  if (options_.skipBlank && edit_->text().trimmed().isEmpty()) {
    QPalette p = edit_->palette();
    p.setColor(QPalette::Base, SearchResultColor(true, palette()));
    edit_->setPalette(p);
    return view_->currentIndex().row();
  }
  const int current = view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
  const int row = Search(current, forward);
  Show(row);
  return row;
}

}  // namespace orv::framework
