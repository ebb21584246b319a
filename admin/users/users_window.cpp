#include "admin/users/users_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/users/grid_columns.h"
#include "admin/users/list_window_parts.h"
#include "data/dataset_model.h"
#include "data/ui/field_check_box_binding.h"
#include "data/ui/field_line_edit_binding.h"
#include "data/ui/lookup_combo_binding.h"
#include "framework/grid_search_bar.h"
#include "framework/message_dialogs.h"
#include "framework/user_prompts.h"
#include "store/dm_zr.h"

namespace orv::admin {

namespace {

const QString kId = QStringLiteral("ID");
const QString kLevelName = QStringLiteral("LevelName");

// Users 1 and 2 have the levels -1 and -2, which no SECLEVELS.DBF row names.
std::optional<QString> BuiltInLevelName(int userId) {
  if (userId == 1) return QStringLiteral("Default Access Level");
  if (userId == 2) return QStringLiteral("Admin Access Level");
  return std::nullopt;
}

bool IsBuiltInUser(int userId) { return userId == 1 || userId == 2; }

}  // namespace

TfrmAgents::TfrmAgents(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), dm_(dm), prompts_(prompts), events_(prompts) {
  setObjectName(QStringLiteral("frmAgents"));
  setWindowTitle(QStringLiteral("Users "));
  resize(793, 330);
  BuildControls();
  events_.Guard(this, [this] { FormCreate(); });
  RefreshButtons();
}

TfrmAgents::~TfrmAgents() {
  // The grid lets go of its models before they end with the window.
  AgentsGrid_->setModel(nullptr);
}

void TfrmAgents::BuildControls() {
  data::DbfDataset& grid = dm_.tblAgentsGrid;
  dsAgentsGridDataSource_ = new data::DatasetModel(&grid, this);
  gridColumns_ = new GridColumns(
      dsAgentsGridDataSource_,
      {{kId, QStringLiteral("ID")}, {QStringLiteral("NAME"), QStringLiteral(" Name")},
       {kLevelName, QStringLiteral("Privirage Level Name")}},
      [&grid](int sourceRow, const QString& field) -> std::optional<QString> {
        if (field != kLevelName || !grid.active() || sourceRow >= grid.RecordCount()) return std::nullopt;
        return BuiltInLevelName(grid.StoredValueAt(sourceRow, grid.FieldByName(kId).index()).toInt());
      },
      this);
  AgentsGrid_ = MakeListGrid(this);
  AgentsGrid_->setObjectName(QStringLiteral("AgentsGrid"));
  AgentsGrid_->setModel(gridColumns_);
  connect(AgentsGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          framework::Guarded(events_, this, [this](const QModelIndex& current, const QModelIndex&) {
            if (current.isValid()) FocusedRecordChanged(current.row());
          }));
  searchBar_ = new framework::GridSearchBar(
      AgentsGrid_, {{QStringLiteral("By ID"), {0}}, {QStringLiteral("By Name"), {1}}}, {}, this);
  searchBar_->columnsButton()->setToolTip(QStringLiteral("Select your search criteria"));
  searchBar_->edit()->setFocusPolicy(Qt::ClickFocus);  // not a tab stop

  userInfo_ = new QGroupBox(QStringLiteral("User Informations "), this);
  editName_ = new QLineEdit(userInfo_);
  editPassword_ = new QLineEdit(userInfo_);
  editPassword_->setEchoMode(QLineEdit::Password);
  // The password is hashed as typed; a longer text would be cut to the field's 30 characters first.
  editPassword_->setMaxLength(30);
  cmbLevel_ = new QComboBox(userInfo_);
  chkActive_ = new QCheckBox(QStringLiteral("Active"), userInfo_);
  auto* form = new QFormLayout(userInfo_);
  form->addRow(QStringLiteral("User Name:"), editName_);
  form->addRow(QStringLiteral("Password:"), editPassword_);
  form->addRow(QStringLiteral("Security Level:"), cmbLevel_);
  form->addRow(QString(), chkActive_);

  data::DbfDataset* agents = &dm_.tblAgents;
  const auto report = [this](const QString& message) { ShowBindingError(message); };
  nameBinding_ = new data::FieldLineEditBinding(editName_, agents, QStringLiteral("NAME"));
  connect(nameBinding_, &data::FieldBinding::errorOccurred, this, report);
  connect(new data::LookupComboBinding(cmbLevel_, agents, QStringLiteral("LEVEL"), &dm_.LKPtblSecLevels, kId, QStringLiteral("NAME")),
          &data::FieldBinding::errorOccurred, this, report);
  connect(new data::FieldCheckBoxBinding(chkActive_, agents, QStringLiteral("ACTIVE")), &data::FieldBinding::errorOccurred, this,
          report);
  connect(dsAgentsGridDataSource_, &data::DatasetModel::errorOccurred, this, report);

  const RecordButtons buttons = MakeRecordButtons(
      this, {QStringLiteral("Add New User"), QStringLiteral("&Edit User Info"), QStringLiteral("&Save User Modifications"),
             QStringLiteral("&Delete User"), QStringLiteral("Cance&l Modifications")});
  NewAction_ = buttons.New;
  EditAction_ = buttons.Edit;
  SaveAction_ = buttons.Save;
  DeleteAction_ = buttons.Delete;
  CancelAction_ = buttons.Cancel;
  connect(NewAction_, &QPushButton::clicked, this, [this] { NewActionExecute(); });
  connect(EditAction_, &QPushButton::clicked, this, [this] { EditActionExecute(); });
  connect(SaveAction_, &QPushButton::clicked, this, [this] { SaveActionExecute(); });
  connect(CancelAction_, &QPushButton::clicked, this, [this] { CancelActionExecute(); });
  connect(DeleteAction_, &QPushButton::clicked, this, [this] { DeleteActionExecute(); });

  auto* left = new QVBoxLayout;
  left->addWidget(searchBar_);
  left->addWidget(AgentsGrid_, 1);
  auto* buttonColumn = new QVBoxLayout;
  for (QPushButton* b : {NewAction_, EditAction_, SaveAction_, DeleteAction_, CancelAction_}) buttonColumn->addWidget(b);
  auto* right = new QVBoxLayout;
  right->addWidget(userInfo_);
  right->addStretch();
  right->addLayout(buttonColumn);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 3);
  layout->addLayout(right, 2);
}

void TfrmAgents::FormCreate() {
  dm_.tblAgentsGrid.Open();
  dm_.tblAgents.Open();
  dm_.LKPtblSecLevels.Open();
  searchBar_->Choose(0);
  if (gridColumns_->rowCount() > 0) AgentsGrid_->setCurrentIndex(gridColumns_->index(0, 0));
}

void TfrmAgents::closeEvent(QCloseEvent* event) {
  events_.Guard(this, [this] {
    dm_.tblAgents.Close();
    dm_.LKPtblSecLevels.Close();
  });
  event->accept();
}

void TfrmAgents::RefreshButtons() {
  data::DbfDataset& agents = dm_.tblAgents;
  const bool browsing = agents.active() && agents.state() == data::DatasetState::Browse;
  const bool editing = agents.active() && agents.editing();
  bool hasRow = false;
  int id = 0;
  events_.Guard(this, [&] {
    hasRow = agents.active() && agents.RecordCount() > 0;
    if (hasRow) id = agents.FieldByName(kId).AsInteger();
  });
  EditAction_->setEnabled(hasRow && browsing);
  DeleteAction_->setEnabled(hasRow && browsing && !IsBuiltInUser(id));
  SaveAction_->setEnabled(editing);
  CancelAction_->setEnabled(editing);
  searchBar_->setEnabled(browsing);
  // Typing changes nothing until "Add New User" or "&Edit User Info".
  userInfo_->setEnabled(editing);
  if (!editing) editPassword_->clear();
}

void TfrmAgents::FocusedRecordChanged(int row) {
  const QVariant id = gridColumns_->FieldValue(row, kId);
  if (!id.isNull()) dm_.tblAgents.Locate(kId, {id});
  RefreshButtons();
}

void TfrmAgents::FocusUser(const QVariant& id) {
  const int row = gridColumns_->RowOf(kId, id);
  if (row >= 0) AgentsGrid_->setCurrentIndex(gridColumns_->index(row, 0));
  else if (gridColumns_->rowCount() > 0) AgentsGrid_->setCurrentIndex(gridColumns_->index(0, 0));
}

void TfrmAgents::NewActionExecute() {
  events_.Guard(this, [this] {
    data::DbfDataset& agents = dm_.tblAgents;
    // A name still being typed belongs to the pending edit, which the append posts.
    if (agents.editing()) nameBinding_->FlushEdits(agents);
    agents.Append();
    editPassword_->clear();
    editName_->setFocus();
  });
  RefreshButtons();
}

void TfrmAgents::EditActionExecute() {
  events_.Guard(this, [this] {
    dm_.tblAgents.Edit();
    editPassword_->clear();
  });
  RefreshButtons();
}

void TfrmAgents::TakeTypedPassword() {
  data::DbfDataset& agents = dm_.tblAgents;
  data::Field& password = agents.FieldByName(QStringLiteral("PASSWORD"));
  if (!editPassword_->text().isEmpty()) password.SetAsString(editPassword_->text());
  else if (agents.state() == data::DatasetState::Edit)
    password.SetValue(agents.StoredValueAt(agents.RecNo() - 1, password.index()));  // a failed save may have set it
}

void TfrmAgents::SaveActionExecute() {
  events_.Guard(this, [this] {
    data::DbfDataset& agents = dm_.tblAgents;
    if (!agents.editing()) return;
    TakeTypedPassword();
    agents.Post();
    editPassword_->clear();
    FocusUser(agents.FieldByName(kId).Value());
  });
  RefreshButtons();
}

void TfrmAgents::CancelActionExecute() {
  events_.Guard(this, [this] { dm_.tblAgents.Cancel(); });
  RefreshButtons();
}

void TfrmAgents::DeleteActionExecute() {
  events_.Guard(this, [this] {
    data::DbfDataset& agents = dm_.tblAgents;
    agents.Delete();  // the data module packs AGENTS.DBF and reopens the handles
    FocusUser(agents.active() && agents.RecordCount() > 0 ? agents.FieldByName(kId).Value() : QVariant());
  });
  RefreshButtons();
}

void TfrmAgents::ShowBindingError(const QString& message) {
  prompts_.ShowError(this, framework::DialogTitle(QMessageBox::Critical), message);
}

}  // namespace orv::admin
