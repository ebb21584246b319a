/*
 * Runs the recipient-groups window, whose first tab edits groups and the recipients ticked into
 * each group's GUsers mask and whose second edits the recipients table. The groups grid browses
 * tblRecipientGroupsGrid while the name, Active and tick editors work on tblRecipientGroups, kept
 * on the grid's group by ID. The tick list is built from VarrRecipients, read through the scratch
 * handle tblZR7. tblRecipients is open only while its tab is shown, and leaving that tab posts,
 * closes and reloads the tick list. syncing_ keeps the window's own grid moves out of the focus
 * handler, and each of the five button actions ends with RefreshButtons.
 */
#include "admin/recipients/recipients_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "admin/recipients/group_mask.h"
#include "admin/recipients/record_navigator.h"
#include "data/dataset_model.h"
#include "data/table_use.h"
#include "data/ui/field_check_box_binding.h"
#include "data/ui/field_line_edit_binding.h"
#include "data/ui/follow_current_row.h"
#include "engine/recipients.h"
#include "framework/grid_search_bar.h"
#include "framework/window_fit.h"
#include "store/dm_zr.h"
#include "xbase/table.h"

namespace orv::admin {

namespace {

constexpr int kRecipientIdRole = Qt::UserRole;  // a tick item's Recipients.ID

// A dataset model whose column titles are the window's captions (by field name).
class CaptionedModel : public data::DatasetModel {
 public:
  CaptionedModel(data::Dataset* dataset, std::map<QString, QString> captions, QObject* parent)
      : DatasetModel(dataset, parent), captions_(std::move(captions)) {}

  // Captions are looked up by upper-cased field name, so the map keys must be upper case. Columns
  // without a caption, vertical headers and other roles fall back to the base model.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && dataset()) {
      const int f = fieldIndex(section);
      if (f >= 0) {
        const auto it = captions_.find(dataset()->field(f).name().toUpper());
        if (it != captions_.end()) return it->second;
      }
    }
    return DatasetModel::headerData(section, orientation, role);
  }

  // The column showing field `name`, or -1.
  int ColumnOf(const QString& name) const {
    // Scans the shown columns, comparing field names case-insensitively, and the first match wins.
    for (int c = 0; c < columnCount(); ++c)
      if (dataset()->field(fieldIndex(c)).name().compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
  }

 private:
  std::map<QString, QString> captions_;
};

// A column shown but never edited in place.
class NoEditDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Returning no editor keeps this column read-only while the view's other columns still edit in
  // place.
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// A null shortcut leaves the button without one, as for Add New Group.
QPushButton* ActionButton(const QString& caption, const char* objectName, const char* shortcut, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(objectName));
  if (shortcut) b->setShortcut(QKeySequence(QLatin1String(shortcut)));
  return b;
}

}  // namespace

TfrmRecipientGroups::TfrmRecipientGroups(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), dm_(dm), events_(prompts) {
  setObjectName(QStringLiteral("frmRecipientGroups"));
  setWindowTitle(QStringLiteral("frmRecipient"));
  resize(728, 393);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("RzPageControl1"));
  auto* groupsPage = new QWidget;
  auto* recipientsPage = new QWidget;
  pages_->addTab(groupsPage, QStringLiteral("Recipients Groups"));
  pages_->addTab(recipientsPage, QStringLiteral("Recipients"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  // The constructor has not finished, so the destructor will not run. Tables opened before the
  // failure are closed here and the error is passed on to the caller.
  try {
    FormCreate();
  } catch (...) {
    CloseTables();
    throw;
  }
  BuildGroupsPage(groupsPage);
  BuildRecipientsPage(recipientsPage);
  framework::ShowColumnsWhole(*groupsGrid_);
  framework::ShowColumnsWhole(*recipientsGrid_);
  connect(pages_, &QTabWidget::currentChanged, this, framework::Guarded(events_, this, [this](int index) { RzPageControl1Change(index); }));
  // VarrRecipients was filled by FormCreate, so the tick list can be built. RefreshButtons then
  // sets the tick flags and button states for browsing.
  FillRecipientChecks();
  RefreshButtons();
  // RecNo counts from 1, with 0 meaning no record, so record n is grid row n-1.
  if (dm_.tblRecipientGroupsGrid.RecNo() > 0)
    groupsGrid_->setCurrentIndex(groupsModel_->index(dm_.tblRecipientGroupsGrid.RecNo() - 1, 0));
  // From here on, a change of the grid's current row reloads the ticks; the group focused above is
  // shown once explicitly.
  syncing_ = false;
  ShowFocusedGroup();
}

TfrmRecipientGroups::~TfrmRecipientGroups() { CloseTables(); }

void TfrmRecipientGroups::FormCreate() {
  // The grid handle is placed on its first record so the window opens with a group focused.
  // tblRecipients itself stays closed until its tab is shown, because the tick list is read
  // through a scratch handle.
  dm_.tblRecipientGroupsGrid.Open();
  dm_.tblRecipientGroupsGrid.First();
  dm_.tblRecipientGroups.Open();
  LoadRecipientList();
}

void TfrmRecipientGroups::CloseTables() {
  // Each handle is closed in its own try so that one failure still lets the others close. The
  // destructor, closeEvent and a failed constructor all call this.
  for (data::DbfDataset* h : {&dm_.tblRecipientGroups, &dm_.tblRecipientGroupsGrid, &dm_.tblRecipients}) {
    try {
      h->Close();
    } catch (const std::exception&) {
      // Closing only drops what was not posted; a failure leaves nothing to undo.
    }
  }
}

void TfrmRecipientGroups::closeEvent(QCloseEvent* event) {
  CloseTables();
  event->accept();
}

void TfrmRecipientGroups::ShowError(const QString& message) {
  // Wrapping the text in an exception lets model, binding and action errors share the prompts'
  // exception box.
  events_.ShowExceptionBox(this, std::runtime_error(message.toStdString()));
}

void TfrmRecipientGroups::BuildGroupsPage(QWidget* page) {
  // The grid browses tblRecipientGroupsGrid while the editors below are bound to
  // tblRecipientGroups, a second handle on the groups. ShowFocusedGroup moves that handle to the
  // grid row's ID.
  auto* model = new CaptionedModel(&dm_.tblRecipientGroupsGrid,
                                   {{QStringLiteral("ID"), QStringLiteral("Group ID")},
                                    {QStringLiteral("NAME"), QStringLiteral("Group Name")},
                                    {QStringLiteral("ACTIVE"), QStringLiteral("Active")}},
                                   this);
  groupsModel_ = model;
  groupsGrid_ = new QTableView(page);
  groupsGrid_->setObjectName(QStringLiteral("GroupsGrid"));
  groupsGrid_->setModel(model);
  groupsGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  groupsGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid only selects; a group is changed through the editors after Edit or Add New Group.
  groupsGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groupsGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  const int idColumn = model->ColumnOf(QStringLiteral("ID"));
  if (idColumn >= 0) groupsGrid_->setColumnWidth(idColumn, 102);
  const int activeColumn = model->ColumnOf(QStringLiteral("ACTIVE"));
  const int maskColumn = model->ColumnOf(QStringLiteral("GUSERS"));
  if (activeColumn > maskColumn && maskColumn >= 0)  // Active before the mask, as the window shows them
    groupsGrid_->horizontalHeader()->moveSection(groupsGrid_->horizontalHeader()->visualIndex(activeColumn),
                                                 groupsGrid_->horizontalHeader()->visualIndex(maskColumn));
  data::FollowCurrentRow(groupsGrid_, model);
  // An invalid current index is passed as -1, which the handler ignores, so the ticks of the last
  // group stay shown.
  connect(groupsGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          framework::Guarded(events_, this, [this](const QModelIndex& current, const QModelIndex&) {
            GroupsGridFocusedRecordChanged(current.isValid() ? current.row() : -1);
          }));
  connect(model, &data::DatasetModel::errorOccurred, this, [this](const QString& m) { ShowError(m); });

  searchBar_ = new framework::GridSearchBar(
      groupsGrid_,
      {{QStringLiteral("By Group ID"), {idColumn}}, {QStringLiteral("By Group Name"), {model->ColumnOf(QStringLiteral("NAME"))}}},
      {}, page);
  searchBar_->columnsButton()->setToolTip(QStringLiteral("Select your search criteria"));

  groupEditors_ = new QWidget(page);
  groupName_ = new QLineEdit(groupEditors_);
  groupName_->setObjectName(QStringLiteral("editGroupName"));
  activeBox_ = new QWidget(page);
  active_ = new QCheckBox(QStringLiteral("Active"), activeBox_);
  auto* activeLayout = new QHBoxLayout(activeBox_);
  activeLayout->setContentsMargins(0, 0, 0, 0);
  activeLayout->addWidget(active_);
  auto* editorsLayout = new QFormLayout(groupEditors_);
  editorsLayout->setContentsMargins(0, 0, 0, 0);
  editorsLayout->addRow(QStringLiteral("Group Name:"), groupName_);
  // Both bindings write to tblRecipientGroups, so they show and change the record that
  // ShowFocusedGroup located there, not the grid's row directly.
  auto* nameBinding = new data::FieldLineEditBinding(groupName_, &dm_.tblRecipientGroups, QStringLiteral("NAME"));
  auto* activeBinding = new data::FieldCheckBoxBinding(active_, &dm_.tblRecipientGroups, QStringLiteral("ACTIVE"));
  for (data::FieldBinding* b : {static_cast<data::FieldBinding*>(nameBinding), static_cast<data::FieldBinding*>(activeBinding)})
    connect(b, &data::FieldBinding::errorOccurred, this, [this](const QString& m) { ShowError(m); });

  ticks_ = new QListWidget(page);
  ticks_->setObjectName(QStringLiteral("RecipientcxCheckListBox"));
  // Only ticks made while the group is in edit count as changes. ShowGroupMask, UntickAll,
  // SetTicksEditable and FillRecipientChecks block this signal, so their own tick changes never
  // set ticksChanged_.
  connect(ticks_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    if (dm_.tblRecipientGroups.editing()) ticksChanged_ = true;
  });
  // Shown only while the focused group's stored GUsers is no valid mask. ShowGroupMask shows it
  // and UntickAll hides it.
  maskNote_ = new QLabel(page);
  maskNote_->setWordWrap(true);
  maskNote_->setVisible(false);

  new_ = ActionButton(QStringLiteral("Add New Group"), "NewAction", nullptr, page);
  edit_ = ActionButton(QStringLiteral("&Edit Group Info"), "EditAction", "Ctrl+E", page);
  save_ = ActionButton(QStringLiteral("&Save Group Modifications"), "SaveAction", "Ctrl+S", page);
  delete_ = ActionButton(QStringLiteral("&Delete Group"), "DeleteAction", "Ctrl+D", page);
  cancel_ = ActionButton(QStringLiteral("Cance&l Modifications"), "CancelAction", "Ctrl+L", page);
  const std::pair<QPushButton*, void (TfrmRecipientGroups::*)()> actions[] = {
      {new_, &TfrmRecipientGroups::NewActionExecute},       {edit_, &TfrmRecipientGroups::EditActionExecute},
      {save_, &TfrmRecipientGroups::SaveActionExecute},     {delete_, &TfrmRecipientGroups::DeleteActionExecute},
      {cancel_, &TfrmRecipientGroups::CancelActionExecute},
  };
  for (const auto& [button, handler] : actions) {
    connect(button, &QPushButton::clicked, this, framework::Guarded(events_, this, [this, handler = handler] {
              // The buttons follow whatever state the action leaves, a refused one included.
              struct Refresh {
                TfrmRecipientGroups* w;
                ~Refresh() {
                  try {
                    w->RefreshButtons();
                  } catch (const std::exception& e) {
                    w->ShowError(QString::fromUtf8(e.what()));
                  }
                }
              } refresh{this};
              (this->*handler)();
            }));
  }

  auto* left = new QVBoxLayout;
  left->addWidget(searchBar_);
  left->addWidget(groupsGrid_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(groupEditors_);
  right->addWidget(new QLabel(QStringLiteral("Group Recipients :"), page));
  right->addWidget(ticks_, 1);
  right->addWidget(maskNote_);
  right->addWidget(activeBox_);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {new_, edit_, save_, delete_, cancel_}) buttons->addWidget(b);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(left, 1);
  layout->addLayout(right, 1);
}

void TfrmRecipientGroups::BuildRecipientsPage(QWidget* page) {
  data::DbfDataset& recipients = dm_.tblRecipients;
  auto* model = new CaptionedModel(&recipients, {{QStringLiteral("NAME"), QStringLiteral("Recipient Name")}}, this);
  recipientsGrid_ = new QTableView(page);
  recipientsGrid_->setObjectName(QStringLiteral("cxGrid1"));
  recipientsGrid_->setModel(model);
  recipientsGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // IDs are never edited in the grid; the other columns stay editable in place.
  recipientsGrid_->setItemDelegateForColumn(model->ColumnOf(QStringLiteral("ID")), new NoEditDelegate(recipientsGrid_));
  data::FollowCurrentRow(recipientsGrid_, model);
  connect(model, &data::DatasetModel::errorOccurred, this, [this](const QString& m) { ShowError(m); });

  // The grid shows stored rows; a new recipient is written here until it is posted.
  recipientName_ = new QLineEdit(page);
  recipientName_->setObjectName(QStringLiteral("editRecipientName"));
  recipientEmail_ = new QLineEdit(page);
  recipientEmail_->setObjectName(QStringLiteral("editRecipientEmail"));
  for (auto [edit, field] : {std::pair{recipientName_, "NAME"}, std::pair{recipientEmail_, "EMAIL"}}) {
    auto* binding = new data::FieldLineEditBinding(edit, &recipients, QLatin1String(field));
    connect(binding, &data::FieldBinding::errorOccurred, this, [this](const QString& m) { ShowError(m); });
  }
  navigator_ = new RecordNavigator(recipients, events_, page);
  navigator_->setObjectName(QStringLiteral("ReciptientcxDBNavigator"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Recipient Name"), recipientName_);
  form->addRow(QStringLiteral("EMAIL"), recipientEmail_);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(recipientsGrid_, 1);
  layout->addLayout(form);
  layout->addWidget(navigator_);
}

void TfrmRecipientGroups::RzPageControl1Change(int index) {
  data::DbfDataset& recipients = dm_.tblRecipients;
  // Opening tblRecipients only for this tab keeps it closed while groups are edited, and the
  // navigator's buttons follow the freshly opened table.
  if (index == RecipientsPage) {
    recipients.Open();
    navigator_->RefreshButtons();
    return;
  }
  // Leaving the recipients: a row being written is posted, or the user stays to correct it.
  if (recipients.editing()) {
    try {
      // A failed post brings the user back to the recipients tab with the row still in edit, and
      // the error goes on to the caller.
      recipients.Post();
    } catch (...) {
      pages_->setCurrentIndex(RecipientsPage);
      throw;
    }
  }
  recipients.Close();
  {
    // Recipients deleted meanwhile left the groups' masks (the data module's rule).
    const QScopedValueRollback<bool> quiet(syncing_, true);
    // Handles in edit are skipped. syncing_, held for the block, keeps a grid reset caused by a
    // refresh from reaching the focus handler.
    for (data::DbfDataset* h : {&dm_.tblRecipientGroupsGrid, &dm_.tblRecipientGroups})
      if (h->active() && !h->editing()) h->Refresh();
  }
  // Recipients may have been added, renamed or deleted. The list, the tick items built from it and
  // the focused group's ticks are therefore rebuilt in that order.
  LoadRecipientList();
  FillRecipientChecks();
  ShowFocusedGroup();
  RefreshButtons();
}

void TfrmRecipientGroups::NewActionExecute() {
  data::DbfDataset& groups = dm_.tblRecipientGroups;
  // A group being written is ended first: saved with its ticks when anything changed.
  if (groups.editing()) {
    // SaveActionExecute throws when the ticks give no storable mask. Append is then never reached
    // and the unsaved group stays in edit.
    if (groups.modified() || ticksChanged_) SaveActionExecute();
    else groups.Cancel();
  }
  groups.Append();
  // The flag is cleared after Append so that ticks left from the previous group do not count, and
  // every enabled tick is cleared for the new one.
  ticksChanged_ = false;
  UntickAll();
}

void TfrmRecipientGroups::EditActionExecute() {
  dm_.tblRecipientGroups.Edit();
  // Only ticks made during this edit decide whether Add New Group saves it first.
  ticksChanged_ = false;
}

void TfrmRecipientGroups::SaveActionExecute() {
  data::DbfDataset& groups = dm_.tblRecipientGroups;
  if (!groups.editing()) return;
  // SumTickedTags throws GroupMaskError before anything is written when the ticks give no storable
  // mask, and the record then stays in edit for the user to untick. Example: ticking IDs 0 and 3
  // stores 9.
  groups.FieldByName(QStringLiteral("GUSERS")).SetValue(QVariant::fromValue<qint64>(SumTickedTags()));
  // The ID is read before the post so the saved group, a new one included, can be focused
  // afterwards.
  const int id = groups.FieldByName(QStringLiteral("ID")).AsInteger();
  {
    // The post refreshes the grid; the saved group is focused below, not the grid's old row.
    const QScopedValueRollback<bool> quiet(syncing_, true);
    groups.Post();
  }
  ticksChanged_ = false;
  // FocusGroup moves the grid to the saved group and reshows its ticks from the stored mask.
  FocusGroup(id);
}

void TfrmRecipientGroups::CancelActionExecute() {
  dm_.tblRecipientGroups.Cancel();
  ticksChanged_ = false;
  // The ticks are reread from the stored mask of the group the grid shows, which drops those of
  // the cancelled edit.
  ShowFocusedGroup();
}

void TfrmRecipientGroups::DeleteActionExecute() {
  data::DbfDataset& groups = dm_.tblRecipientGroups;
  // Refused while a group is in edit or the table has no rows, matching the disabled button.
  if (groups.editing() || groups.RecordCount() == 0) return;
  {
    const QScopedValueRollback<bool> quiet(syncing_, true);  // the pack reopens the grid
    groups.Delete();
  }
  // The ticks are reread for whatever row the grid holds after the delete.
  ShowFocusedGroup();
}

void TfrmRecipientGroups::GroupsGridFocusedRecordChanged(int row) {
  // The window's own moves hold syncing_ and show the group themselves. A row of -1 comes from an
  // invalid current index.
  if (syncing_ || row < 0) return;
  ShowFocusedGroup();
  RefreshButtons();
}

void TfrmRecipientGroups::FocusGroup(int id) {
  data::DbfDataset& grid = dm_.tblRecipientGroupsGrid;
  {
    const QScopedValueRollback<bool> quiet(syncing_, true);
    // A group just appended may not be in the grid handle yet, so the grid is refreshed once and
    // searched again. If the group is still missing, the grid stays where it is.
    if (grid.active() && !grid.Locate(QStringLiteral("ID"), {id})) {
      grid.Refresh();
      grid.Locate(QStringLiteral("ID"), {id});
    }
  }
  ShowFocusedGroup();
}

void TfrmRecipientGroups::ShowFocusedGroup() {
  data::DbfDataset& grid = dm_.tblRecipientGroupsGrid;
  data::DbfDataset& groups = dm_.tblRecipientGroups;
  const QScopedValueRollback<bool> quiet(syncing_, true);
  // The grid's dataset follows the focused row (FollowCurrentRow); with no row focused it keeps
  // the last one, which is the group the buttons act on.
  const int gridRow = grid.active() ? grid.RecNo() - 1 : -1;
  if (!groups.active() || gridRow < 0) {
    UntickAll();
    return;
  }
  // The ID is read from the grid's row and searched in the editing handle, so both handles show
  // the same group although each keeps its own record position.
  const QVariant id = grid.ValueAt(gridRow, grid.FieldByName(QStringLiteral("ID")).index());
  bool found = groups.Locate(QStringLiteral("ID"), {id});
  if (!found) {  // written meanwhile through another handle
    groups.Refresh();
    found = groups.Locate(QStringLiteral("ID"), {id});
  }
  if (!found) {
    UntickAll();
    return;
  }
  // Read as a double so that StoredGroupMask, not a conversion, decides about fractions,
  // out-of-range values and NaN.
  ShowGroupMask(groups.FieldByName(QStringLiteral("GUSERS")).AsFloat());
}

void TfrmRecipientGroups::RefreshButtons() {
  data::DbfDataset& groups = dm_.tblRecipientGroups;
  const bool editing = groups.active() && groups.editing();
  const bool browsing = groups.active() && !editing;
  const bool hasRow = browsing && groups.RecordCount() > 0;
  // A button disabled under the keyboard focus passes it to the next one, "Delete Group",
  // where Space would delete the group just saved: the focus goes to the groups grid.
  QWidget* focused = focusWidget();
  // Taken before the buttons change, because disabling Save or Cancel moves the focus. Example:
  // right after a save, Save has the focus and editing is false, so the grid is focused at the
  // end.
  const bool focusOnEditButton = !editing && (focused == save_ || focused == cancel_);
  edit_->setEnabled(hasRow);
  delete_->setEnabled(hasRow);
  save_->setEnabled(editing);
  cancel_->setEnabled(editing);
  searchBar_->setEnabled(browsing);
  // Moving to another group or to the recipients would end the edit without its ticks.
  groupsGrid_->setEnabled(browsing);
  pages_->setTabEnabled(RecipientsPage, browsing);
  groupEditors_->setEnabled(editing);
  activeBox_->setEnabled(editing);
  // Ticks can be changed only during an edit, matching the check in the itemChanged handler.
  SetTicksEditable(editing);
  if (focusOnEditButton) groupsGrid_->setFocus();
}

void TfrmRecipientGroups::LoadRecipientList() {
  // A scratch handle, closed first, reads RECIPIENTS.DBF so that tblRecipients can stay closed.
  data::DbfDataset& scratch = dm_.tblZR7;
  scratch.Close();
  scratch.SetTableName(QStringLiteral("RECIPIENTS.DBF"));
  std::vector<store::TRecipient> list;
  {
    data::OpenedFor use(scratch, std::nullopt);
    data::Field& id = scratch.FieldByName(QStringLiteral("ID"));
    data::Field& name = scratch.FieldByName(QStringLiteral("NAME"));
    for (; !scratch.Eof(); scratch.Next()) {
      // IDs are narrowed to int here, and names are trimmed of surrounding spaces.
      const int recId = static_cast<int>(id.AsLargeInt());
      list.push_back({name.AsString().trimmed(), store::BitOf(recId), recId});
    }
  }
  // The whole list is replaced, so recipients deleted since the last load disappear from it.
  dm_.state.VarrRecipients = std::move(list);
}

void TfrmRecipientGroups::FillRecipientChecks() {
  const MaskLimit limit = Limit();
  // Blocked so that clearing and building the items does not reach the itemChanged handler.
  const QSignalBlocker block(ticks_);
  ticks_->clear();
  for (const store::TRecipient& r : dm_.state.VarrRecipients) {
    auto* item = new QListWidgetItem(ticks_);
    item->setData(kRecipientIdRole, r.RecID);
    // A recipient whose bit does not fit is listed but disabled and never checkable. For example,
    // when IDs 0 to 30 are allowed, ID 31 shows the reason in its text.
    if (MemberBit(r.RecID, limit)) {
      item->setText(r.Name);
      item->setCheckState(Qt::Unchecked);
    } else {
      item->setText(QStringLiteral("%1 (ID %2 cannot be a group member: GUsers holds recipient IDs 0 to %3)")
                        .arg(r.Name)
                        .arg(r.RecID)
                        .arg(limit.HighestMemberId()));
      item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    }
  }
  // New items are user-checkable by default, so their flags are set to match whether a group is in
  // edit.
  SetTicksEditable(dm_.tblRecipientGroups.active() && dm_.tblRecipientGroups.editing());
}

void TfrmRecipientGroups::ShowGroupMask(double gusers) {
  // mask is nullopt for a stored value the engine cannot read as 32 bits. Every enabled tick is
  // then cleared and the note shows the raw value.
  const std::optional<int32_t> mask = StoredGroupMask(gusers);
  const QSignalBlocker block(ticks_);
  for (int i = 0; i < ticks_->count(); ++i) {
    QListWidgetItem* item = ticks_->item(i);
    // Disabled items belong to recipients outside the limit and keep no check state.
    if (!(item->flags() & Qt::ItemIsEnabled)) continue;
    // Membership is tested with the engine's own InGroup, so the ticks show whom the engine would
    // mail.
    const bool member = mask && engine::InGroup(*mask, item->data(kRecipientIdRole).toLongLong());
    item->setCheckState(member ? Qt::Checked : Qt::Unchecked);
  }
  maskNote_->setVisible(!mask);
  if (!mask)
    maskNote_->setText(QStringLiteral("GUsers of this group holds %1, which is no recipient mask: the mail engine refuses "
                                      "the group. Saving the group stores the ticks shown.")
                           .arg(gusers, 0, 'f'));
}

void TfrmRecipientGroups::UntickAll() {
  const QSignalBlocker block(ticks_);
  for (int i = 0; i < ticks_->count(); ++i)
    if (ticks_->item(i)->flags() & Qt::ItemIsEnabled) ticks_->item(i)->setCheckState(Qt::Unchecked);
  // Any note about a bad stored mask belongs to the group left behind.
  maskNote_->setVisible(false);
}

void TfrmRecipientGroups::SetTicksEditable(bool editable) {
  const QSignalBlocker block(ticks_);
  for (int i = 0; i < ticks_->count(); ++i) {
    QListWidgetItem* item = ticks_->item(i);
    // Disabled items stay non-checkable whatever the state.
    if (!(item->flags() & Qt::ItemIsEnabled)) continue;
    item->setFlags(editable ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable);
  }
}

int64_t TfrmRecipientGroups::SumTickedTags() const {
  std::vector<GroupMember> members;
  for (int i = 0; i < ticks_->count(); ++i) {
    const QListWidgetItem* item = ticks_->item(i);
    // Only checked items become members, and disabled ones are never checked.
    if (item->checkState() != Qt::Checked) continue;
    const int id = item->data(kRecipientIdRole).toInt();
    // The name is looked up in VarrRecipients for GroupMaskOf's error message, and the first
    // recipient with the ID is taken.
    for (const store::TRecipient& r : dm_.state.VarrRecipients)
      if (r.RecID == id) {
        members.push_back({id, r.Name});
        break;
      }
  }
  // The limit is read again from the current table, so the width of its GUsers field decides which
  // ticks are refused.
  return GroupMaskOf(members, Limit());
}

MaskLimit TfrmRecipientGroups::Limit() const {
  // The limit follows the GUSERS width declared in the groups table. A closed table or a missing
  // field gives the limit of a zero-width field.
  const xb::Table* table = dm_.tblRecipientGroups.table();
  const int at = table ? table->FieldIndex("GUSERS") : -1;
  if (at < 0) return MaskLimit::ForField(0);
  return MaskLimit::ForField(table->fields()[static_cast<size_t>(at)].length);
}

}  // namespace orv::admin
