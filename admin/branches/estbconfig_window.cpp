/*
 * Builds the branch settings window over its own TdmEstbconfigDefData. tblStores feeds a
 * DatasetModel with an extra new row, a GroupedRowsModel groups that by the CEN_NAME lookup, and
 * StoresGrid shows the result. Cells are edited as plain text, so the fields' own checks report
 * bad numbers. operation_ disables the grid and the buttons while "&Add All Stores" runs, and
 * keeps AfterPost's menu warning quiet for the copied rows. Handlers run inside events_.Guard so
 * their errors reach the error box, and closing posts a pending row or asks before dropping it.
 */
#include "admin/branches/estbconfig_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/dataset_model.h"
#include "data/grouped_rows_model.h"
#include "data/ui/follow_current_row.h"
#include "framework/grid_search_bar.h"
#include "framework/user_prompts.h"
#include "framework/window_fit.h"

namespace orv::admin {

namespace {

// The model column showing `fieldName`, or -1.
int ColumnOf(const data::DatasetModel& model, const QString& fieldName) {
  // fieldIndex is negative for a column that shows no dataset field.
  for (int c = 0; c < model.columnCount(); ++c) {
    const int f = model.fieldIndex(c);
    if (f >= 0 && model.dataset()->field(f).name() == fieldName) return c;
  }
  return -1;
}

// Cells are typed as text: the fields refuse, with their message, what a spin box would
// silently clamp to its own range.
class TextCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Every cell gets a line edit, whatever the field's type.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return new QLineEdit(parent);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The editor starts with the text the cell shows.
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Hands the raw text to the model, so the field's conversion and OnValidate decide; refusals
    // arrive through errorOccurred.
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
  }
};

}  // namespace

void StoresGrid::CommitEditing() {
  // Moving "to the current cell" commits the editor of the cell left, as any move does.
  if (state() == EditingState) currentChanged(currentIndex(), currentIndex());
}

void StoresGrid::keyPressEvent(QKeyEvent* event) {
  // An open cell editor takes Escape itself (the cell goes back); here it is the row's turn.
  if (event->key() == Qt::Key_Escape && state() != EditingState && OnCancelRow) {
    // Cancels the row's pending edit or insert.
    OnCancelRow();
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

TfrmESTBCONFIGDef::TfrmESTBCONFIGDef(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), prompts_(prompts), events_(prompts), data_(std::make_unique<TdmEstbconfigDefData>(dm)) {
  setWindowTitle(QStringLiteral("ESTB CONFIG FORM"));
  resize(565, 601);
  ESTBcxGrid = new StoresGrid(this);
  ESTBcxGrid->setObjectName(QStringLiteral("ESTBcxGrid"));
  ESTBcxGrid->header()->setSectionResizeMode(QHeaderView::Stretch);
  ESTBcxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  ESTBcxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  ESTBcxGrid->setAllColumnsShowFocus(true);
  ESTBcxGrid->setUniformRowHeights(true);
  ESTBcxGrid->setItemDelegate(new TextCellDelegate(ESTBcxGrid));
  model_ = new data::DatasetModel(&data_->tblStores, this);
  // SetAppendRow gives the grid a last, empty row where a new store is typed.
  model_->SetAppendRow(true);
  // The hidden "Company" column groups the stores; the new row stays out of the groups.
  const int company = data_->tblStores.FieldByName(QStringLiteral("CEN_NAME")).index();
  groups_ = new data::GroupedRowsModel(
      model_,
      [this, company](int row) -> std::optional<QString> {
        // The new row gets no group key, so it stays out of the groups.
        if (model_->isAppendRow(row)) return std::nullopt;
        try {
          // Trimming lets names that differ only by trailing spaces share one group.
          return data_->tblStores.DisplayTextAt(row, company).trimmed();
        } catch (const std::exception&) {
          return QString();  // an unreadable row or company list: the unnamed group
        }
      },
      this);
  ESTBcxGrid->setModel(groups_);
  framework::ShowColumnsWhole(*ESTBcxGrid);
  data::FollowCurrentRow(ESTBcxGrid, model_, groups_);
  connect(ESTBcxGrid, &QTreeView::collapsed, this, [this](const QModelIndex& group) {
    // Groups are remembered by display text, each name once, so they can be closed again after a
    // reload.
    if (!closedGroups_.contains(group.data().toString())) closedGroups_ << group.data().toString();
  });
  connect(ESTBcxGrid, &QTreeView::expanded, this,
          [this](const QModelIndex& group) { closedGroups_.removeAll(group.data().toString()); });
  connect(groups_, &QAbstractItemModel::modelReset, this, [this] { ShowGroups(); });
  // An invalid parent means top-level rows were inserted, which here are group rows.
  connect(groups_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
    if (!parent.isValid()) ShowGroups();
  });
  ESTBcxGrid->OnCancelRow = [this] {
    events_.Guard(this, [this] { data_->tblStores.Cancel(); });
    RefreshButtons();
  };
  connect(model_, &data::DatasetModel::errorOccurred, this,
          [this](const QString& message) { events_.ShowExceptionBox(this, std::runtime_error(message.toStdString())); });
  // A reference typed beyond the store's menu is kept (the menu may be about to grow) but named.
  data_->tblStores.AfterPost = [this](data::Dataset&) {
    // While the copy runs, operation_ is otLoading, so no warning appears for each copied row.
    if (operation_ != TOperationType::otIdle) return;
    // The post has already gone through; the warning only names the reference.
    if (const QString warning = data_->DeliveryItemWarning(); !warning.isEmpty()) prompts_.ShowWarning(this, warning);
  };
  connect(ESTBcxGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { RefreshButtons(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { RefreshButtons(); });

  const int estNo = ColumnOf(*model_, QStringLiteral("EST_NO"));
  const int estName = ColumnOf(*model_, QStringLiteral("EST_NAME"));
  framework::SearchBarOptions search{.searchOnEdit = false,
                                     .skipBlank = true,
                                     .isRecord = [this](const QModelIndex& row) {
                                       const QModelIndex store = groups_->mapToSource(row);
                                       // Matches are limited to store rows: group rows map to an
                                       // invalid index, and the new row is excluded.
                                       return store.isValid() && !model_->isAppendRow(store.row());
                                     }};
  // The "All" choice searches both the Store No and Store Name columns.
  FindBar = new framework::GridSearchBar(ESTBcxGrid,
                                         {{QStringLiteral("By Store No"), {estNo}},
                                          {QStringLiteral("By Store Name"), {estName}},
                                          {QStringLiteral("All"), {estNo, estName}}},
                                         std::move(search), this);
  FindBar->columnsButton()->setToolTip(QStringLiteral("Select your search criteria"));

  LoadStoreButton = new QPushButton(QStringLiteral("&Add All Stores"), this);
  DeleteStoreButton = new QPushButton(QStringLiteral("&Delete Store"), this);
  DeleteStoreButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  RefreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
  connect(LoadStoreButton, &QPushButton::clicked, this, [this] { LoadStoreActionExecute(); });
  connect(DeleteStoreButton, &QPushButton::clicked, this, [this] { DeleteStoreActionExecute(); });
  connect(RefreshButton, &QPushButton::clicked, this, [this] { RefreshActionExecute(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(LoadStoreButton);
  buttons->addWidget(DeleteStoreButton);
  buttons->addStretch(1);
  buttons->addWidget(RefreshButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FindBar);
  layout->addWidget(ESTBcxGrid, 1);
  layout->addLayout(buttons);
  // Opens the tables only after the models and handlers are connected.
  FormCreate();
}

TfrmESTBCONFIGDef::~TfrmESTBCONFIGDef() {
  // The models must let go of the data module's handle before the module ends.
  ESTBcxGrid->setModel(nullptr);
  // Deleted here because ~QWidget would delete them only after data_ and its tblStores are gone.
  // groups_ goes first since it wraps model_.
  delete groups_;
  delete model_;
}

void TfrmESTBCONFIGDef::FormCreate() {
  // Company names only name the rows' companies; the stores open without them.
  events_.Guard(this, [this] { data_->tblCENTCNFG.Open(); });
  events_.Guard(this, [this] { data_->tblStores.Open(); });
  operation_ = TOperationType::otIdle;
  RefreshButtons();
}

int TfrmESTBCONFIGDef::FocusedStore() const {
  // Group rows and the new row map to no store.
  const QModelIndex store = groups_->mapToSource(ESTBcxGrid->currentIndex());
  return store.isValid() && !model_->isAppendRow(store.row()) ? store.row() : -1;
}

void TfrmESTBCONFIGDef::ShowGroups() {
  for (int r = 0; r < groups_->rowCount(); ++r) {
    const QModelIndex row = groups_->index(r, 0);
    if (!groups_->isGroup(row)) continue;
    // Lets the group row's name span the whole grid width.
    ESTBcxGrid->setFirstColumnSpanned(r, {}, true);
    // Groups open unless the user closed that name earlier.
    ESTBcxGrid->setExpanded(row, !closedGroups_.contains(row.data().toString()));
  }
}

void TfrmESTBCONFIGDef::RefreshButtons() {
  const bool idle = operation_ == TOperationType::otIdle;
  data::DbfDataset& stores = data_->tblStores;
  ESTBcxGrid->setEnabled(idle);
  LoadStoreButton->setEnabled(idle);
  RefreshButton->setEnabled(idle);
  // Delete is offered only on a real store row.
  DeleteStoreButton->setEnabled(idle && stores.active() && stores.RecordCount() > 0 && FocusedStore() >= 0);
}

void TfrmESTBCONFIGDef::LoadStoreActionExecute() {
  // Set before the copy, so the buttons are disabled and AfterPost stays quiet.
  operation_ = TOperationType::otLoading;
  RefreshButtons();
  events_.Guard(this, [this] {
    // Commits the open cell editor first, so the typed value reaches the row before the copy.
    ESTBcxGrid->CommitEditing();
    const StoreCopyReport report = data_->LoadAllStoresDefinnations();
    // Refreshes so the grid shows the rows the copy wrote.
    data_->tblStores.Refresh();
    if (const QString text = report.Text(); !text.isEmpty()) prompts_.ShowWarning(this, text);
  });
  // Reset after Guard whether or not the copy failed, so the window never stays locked.
  operation_ = TOperationType::otIdle;
  RefreshButtons();
}

void TfrmESTBCONFIGDef::DeleteStoreActionExecute() {
  // Ignored while a copy is running.
  if (operation_ == TOperationType::otLoading) return;
  events_.Guard(this, [this] {
    data::DbfDataset& stores = data_->tblStores;
    if (!stores.active() || stores.RecordCount() == 0 || FocusedStore() < 0) return;  // a group row or the new row
    const QString name = stores.FieldByName(QStringLiteral("EST_NAME")).AsString();
    if (!prompts_.Confirm(this, QStringLiteral("Store will Be Deleted  (%1).").arg(name))) return;
    // The row is only marked deleted; the console packs the table at its next start.
    stores.Delete();
    // Refreshes so the grid drops the deleted row.
    stores.Refresh();
  });
  operation_ = TOperationType::otIdle;
  RefreshButtons();
}

void TfrmESTBCONFIGDef::RefreshActionExecute() {
  events_.Guard(this, [this] {
    ESTBcxGrid->CommitEditing();
    data::DbfDataset& stores = data_->tblStores;
    // A table that failed to open in FormCreate is opened again here instead of refreshed.
    if (!stores.active()) {
      stores.Open();
      return;
    }
    try {
      // Posts a pending row first, so a refresh does not silently lose it.
      stores.Post();
    } catch (const std::exception& e) {
      // A row the table refuses (another window changed it meanwhile) is dropped only when the
      // user says so.
      if (!prompts_.Confirm(this, QStringLiteral("%1\nDrop the change to this row and show the stored rows?")
                                      .arg(QString::fromUtf8(e.what()))))
        return;
      stores.Cancel();
    }
    // Runs after the post or the chosen cancel.
    stores.Refresh();
  });
  RefreshButtons();
}

void TfrmESTBCONFIGDef::closeEvent(QCloseEvent* event) {
  data::DbfDataset& stores = data_->tblStores;
  try {
    ESTBcxGrid->CommitEditing();
    // Only a row in edit or insert state is posted.
    if (stores.editing()) stores.Post();
  } catch (const std::exception& e) {
    if (!prompts_.Confirm(this, QStringLiteral("%1\nClose the window without saving this row?").arg(QString::fromUtf8(e.what())))) {
      // Stays open, keeping the row for the user to fix.
      event->ignore();
      return;
    }
    // The user chose to close without the row.
    stores.Cancel();
  }
  QWidget::closeEvent(event);
}

}  // namespace orv::admin
