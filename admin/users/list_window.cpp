/*
 * Builds the parts that the list windows share: a read-only, single-row-selection grid over a
 * DatasetModel filtered by GridColumns, a search bar above it, and five record buttons that run
 * the caller's actions. A subclass must call BuildGrid before GridColumnLayout, FocusRow or
 * ShowRecordState, because grid_, searchBar_ and gridColumns_ start null. BuildButtons must run
 * before ShowRecordState, which dereferences every button. Focus changes reach the subclass's
 * FocusedRecordChanged through the events_ guard, and model errors reach the user through
 * prompts_. Free helpers switch whether the ticks of a list or tree can be changed.
 */
#include "admin/users/list_window.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "data/dataset.h"
#include "data/dataset_model.h"
#include "framework/message_dialogs.h"
#include "framework/user_prompts.h"
#include "framework/window_fit.h"

namespace orv::admin {

ListWindow::ListWindow(framework::UserPrompts& prompts, QWidget* parent) : QWidget(parent), prompts_(prompts), events_(prompts) {}

ListWindow::~ListWindow() {
  // The grid lets go of its models before they end with the window.
  if (grid_) grid_->setModel(nullptr);
}

void ListWindow::BuildGrid(data::Dataset& table, std::vector<GridColumn> columns, GridColumns::CellText cellText,
                           framework::SearchBarOptions search) {
  // The model and the proxy are both parented to the window, so they live exactly as long as it
  // does.
  auto* model = new data::DatasetModel(&table, this);
  connect(model, &data::DatasetModel::errorOccurred, this, [this](const QString& message) { ShowControlError(message); });
  gridColumns_ = new GridColumns(model, std::move(columns), std::move(cellText), this);
  grid_ = new QTableView(this);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // QTableView creates its selection model in setModel, so the currentRowChanged connection below
  // must come after this line.
  grid_->setModel(gridColumns_);
  framework::ShowColumnsWhole(*grid_);
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          framework::Guarded(events_, this, [this](const QModelIndex& current, const QModelIndex&) {
            if (current.isValid()) FocusedRecordChanged(current.row());
          }));
  // The search choices point at grid columns 0 and 1 by position; this is why callers of BuildGrid
  // must list ID and name first.
  searchBar_ = new framework::GridSearchBar(grid_, {{QStringLiteral("By ID"), {0}}, {QStringLiteral("By Name"), {1}}}, search, this);
  searchBar_->columnsButton()->setToolTip(QStringLiteral("Select your search criteria"));
  searchBar_->edit()->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
}

void ListWindow::BuildButtons(const RecordButtonCaptions& captions, RecordActions actions, QBoxLayout* layout) {
  // A null shortcut leaves the button without one, as for New; each action is moved into its own
  // click handler.
  auto button = [this, layout](const QString& caption, const char* shortcut, std::function<void()> action) {
    auto* b = new QPushButton(caption, this);
    if (shortcut) b->setShortcut(QKeySequence(QLatin1String(shortcut)));
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    layout->addWidget(b);
    return b;
  };
  buttons_.New = button(captions.New, nullptr, std::move(actions.New));
  buttons_.Edit = button(captions.Edit, "Ctrl+E", std::move(actions.Edit));
  buttons_.Save = button(captions.Save, "Ctrl+S", std::move(actions.Save));
  buttons_.Delete = button(captions.Delete, "Ctrl+D", std::move(actions.Delete));
  buttons_.Cancel = button(captions.Cancel, "Ctrl+L", std::move(actions.Cancel));
}

// The layout is returned without a parent, and the caller's layout takes it over when it is added.
QBoxLayout* ListWindow::GridColumnLayout() const {
  auto* column = new QVBoxLayout;
  column->addWidget(searchBar_);
  column->addWidget(grid_, 1);
  return column;
}

void ListWindow::FocusRow(const QVariant& id) {
  // When the ID is null or not found, focus falls back to row 0; an empty grid leaves the current
  // index as it was.
  const int row = id.isNull() ? -1 : gridColumns_->RowOf(QStringLiteral("ID"), id);
  if (row >= 0) grid_->setCurrentIndex(gridColumns_->index(row, 0));
  else if (gridColumns_->rowCount() > 0) grid_->setCurrentIndex(gridColumns_->index(0, 0));
}

bool ListWindow::ShowRecordState(data::Dataset& table, const std::function<bool()>& deletable) {
  // A closed table counts as neither browsing nor editing, so every button except New and the
  // search bar end up disabled.
  const bool browsing = table.active() && table.state() == data::DatasetState::Browse;
  const bool editing = table.active() && table.editing();
  bool hasRow = false, canDelete = true;
  // Only the record count and the deletable callback run under the guard. If the callback throws,
  // canDelete keeps its starting true; if RecordCount throws, hasRow stays false.
  events_.Guard(this, [&] {
    hasRow = table.active() && table.RecordCount() > 0;
    if (hasRow && deletable) canDelete = deletable();
  });
  // Example: an active table in Browse with 3 records and deletable returning false gives Edit on,
  // Delete off, Save and Cancel off, and the search bar on.
  buttons_.Edit->setEnabled(hasRow && browsing);
  buttons_.Delete->setEnabled(hasRow && browsing && canDelete);
  buttons_.Save->setEnabled(editing);
  buttons_.Cancel->setEnabled(editing);
  searchBar_->setEnabled(browsing);
  return editing;
}

void ListWindow::ShowControlError(const QString& message) {
  prompts_.ShowError(this, framework::DialogTitle(QMessageBox::Critical), message);
}

namespace {

template <typename Item>
void SetCheckable(Item* item, bool changeable) {
  const Qt::ItemFlags flags = item->flags();
  // Only the user-checkable flag is added or removed; the check state and all other flags are
  // kept, so a locked item still shows its tick.
  item->setFlags(changeable ? flags | Qt::ItemIsUserCheckable : flags & ~Qt::ItemFlags(Qt::ItemIsUserCheckable));
}

}  // namespace

void SetTicksChangeable(QListWidget* list, bool changeable) {
  for (int i = 0; i < list->count(); ++i) SetCheckable(list->item(i), changeable);
}

void SetTicksChangeable(QTreeWidget* tree, bool changeable) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it) SetCheckable(*it, changeable);
  // Selection is turned off together with ticking, and any existing selection is cleared so that
  // no highlighted node remains.
  tree->setSelectionMode(changeable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
  if (!changeable) tree->clearSelection();
}

}  // namespace orv::admin
