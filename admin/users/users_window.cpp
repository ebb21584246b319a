/*
 * Builds the Users window: a grid over tblAgentsGrid beside a group of edit controls bound to
 * tblAgents, and five action buttons. Moving focus in the grid locates the same ID in tblAgents,
 * so the controls follow the grid. Each action runs inside events_.Guard and then calls
 * RefreshButtons, which enables the controls only while tblAgents is editing or inserting. The
 * password edit is not bound: TakeTypedPassword copies it into PASSWORD just before Post, and it
 * is cleared whenever editing starts or ends. Users 1 and 2 get fixed level texts in the grid and
 * cannot be deleted.
 */
#include "admin/users/users_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/ui/field_check_box_binding.h"
#include "data/ui/field_line_edit_binding.h"
#include "data/ui/lookup_combo_binding.h"
#include "store/dm_zr.h"

namespace orv::admin {

namespace {

const QString kId = QStringLiteral("ID");
// Key of the grid's level column, whose text the override below replaces for users 1 and 2.
const QString kLevelName = QStringLiteral("LevelName");

// Users 1 and 2 have the levels -1 and -2, which no SECLEVELS.DBF row names.
std::optional<QString> BuiltInLevelName(int userId) {
  // User 2 gets "Admin Access Level"; any ID but 1 and 2 gives nullopt, and the grid shows its own
  // value.
  if (userId == 1) return QStringLiteral("Default Access Level");
  if (userId == 2) return QStringLiteral("Admin Access Level");
  return std::nullopt;
}

// Decides whether Delete is enabled for the current row.
bool IsBuiltInUser(int userId) { return userId == 1 || userId == 2; }

}  // namespace

TfrmAgents::TfrmAgents(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : ListWindow(prompts, parent), dm_(dm) {
  setObjectName(QStringLiteral("frmAgents"));
  setWindowTitle(QStringLiteral("Users "));
  resize(793, 330);
  BuildControls();
  // BuildControls runs first so the bindings exist when the tables open; Guard sends opening
  // errors to the error box and the constructor still goes on to RefreshButtons.
  events_.Guard(this, [this] { FormCreate(); });
  RefreshButtons();
}

void TfrmAgents::BuildControls() {
  data::DbfDataset& users = dm_.tblAgentsGrid;
  BuildGrid(users,
            {{kId, QStringLiteral("ID")}, {QStringLiteral("NAME"), QStringLiteral(" Name")},
             {kLevelName, QStringLiteral("Privirage Level Name")}},
            [&users](int sourceRow, const QString& field) -> std::optional<QString> {
              // Only the level column is overridden, and only while the dataset is open and the
              // row exists; otherwise nullopt keeps the grid's value.
              if (field != kLevelName || !users.active() || sourceRow >= users.RecordCount()) return std::nullopt;
              // Reads the source row's stored ID by field index, so a row holding ID 2 shows
              // "Admin Access Level".
              return BuiltInLevelName(users.StoredValueAt(sourceRow, users.FieldByName(kId).index()).toInt());
            },
            {});
  grid()->setObjectName(QStringLiteral("AgentsGrid"));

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

  // The controls bind to tblAgents, not to the grid's dataset.
  data::DbfDataset* agents = &dm_.tblAgents;
  // A field error from any binding is shown in the error box.
  const auto report = [this](const QString& message) { ShowControlError(message); };
  // Only the name binding is kept, because NewActionExecute flushes its pending text.
  nameBinding_ = new data::FieldLineEditBinding(editName_, agents, QStringLiteral("NAME"));
  connect(nameBinding_, &data::FieldBinding::errorOccurred, this, report);
  // The combo lists level NAMEs from LKPtblSecLevels and writes the chosen ID into LEVEL, so
  // "Cashiers" stores 7.
  connect(new data::LookupComboBinding(cmbLevel_, agents, QStringLiteral("LEVEL"), &dm_.LKPtblSecLevels, kId, QStringLiteral("NAME")),
          &data::FieldBinding::errorOccurred, this, report);
  connect(new data::FieldCheckBoxBinding(chkActive_, agents, QStringLiteral("ACTIVE")), &data::FieldBinding::errorOccurred, this,
          report);

  auto* buttonColumn = new QVBoxLayout;
  // The labels and the handlers are listed in the same order.
  BuildButtons({QStringLiteral("Add New User"), QStringLiteral("&Edit User Info"), QStringLiteral("&Save User Modifications"),
                QStringLiteral("&Delete User"), QStringLiteral("Cance&l Modifications")},
               {[this] { NewActionExecute(); }, [this] { EditActionExecute(); }, [this] { SaveActionExecute(); },
                [this] { DeleteActionExecute(); }, [this] { CancelActionExecute(); }},
               buttonColumn);
  auto* right = new QVBoxLayout;
  right->addWidget(userInfo_);
  right->addStretch();
  right->addLayout(buttonColumn);
  auto* layout = new QHBoxLayout(this);
  // The grid column gets three parts of the width, the controls two.
  layout->addLayout(GridColumnLayout(), 3);
  layout->addLayout(right, 2);
}

void TfrmAgents::FormCreate() {
  dm_.tblAgentsGrid.Open();
  dm_.tblAgents.Open();
  dm_.LKPtblSecLevels.Open();
  // The search starts on the first column, ID.
  searchBar()->Choose(0);
  FocusRow({});
}

void TfrmAgents::closeEvent(QCloseEvent* event) {
  events_.Guard(this, [this] {
    // tblAgentsGrid stays open.
    dm_.tblAgents.Close();
    dm_.LKPtblSecLevels.Close();
  });
  // The close is accepted even when closing a table raised an error.
  event->accept();
}

void TfrmAgents::RefreshButtons() {
  data::DbfDataset& agents = dm_.tblAgents;
  // The lambda answers for the current tblAgents row; it is false for IDs 1 and 2, which the tests
  // see as a disabled Delete.
  const bool editing = ShowRecordState(agents, [&] { return !IsBuiltInUser(agents.FieldByName(kId).AsInteger()); });
  // Typing changes nothing until "Add New User" or "&Edit User Info".
  userInfo_->setEnabled(editing);
  // Clearing whenever not editing keeps a password typed before Cancel or a refusal elsewhere from
  // staying on screen.
  if (!editing) editPassword_->clear();
}

void TfrmAgents::FocusedRecordChanged(int row) {
  const QVariant id = IdAt(row);
  // A row with no ID leaves tblAgents where it was.
  if (!id.isNull()) dm_.tblAgents.Locate(kId, {id});
  RefreshButtons();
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
    // The edit is emptied as editing starts, so the stored hash is never shown.
    dm_.tblAgents.Edit();
    editPassword_->clear();
  });
  RefreshButtons();
}

void TfrmAgents::TakeTypedPassword() {
  data::DbfDataset& agents = dm_.tblAgents;
  data::Field& password = agents.FieldByName(QStringLiteral("PASSWORD"));
  // A refused save may have left a typed password in the row: an empty edit undoes it.
  if (!editPassword_->text().isEmpty()) password.SetAsString(editPassword_->text());
  else if (agents.state() == data::DatasetState::Edit) password.SetValue(agents.StoredValueAt(agents.RecNo() - 1, password.index()));
  else password.Clear();
}

void TfrmAgents::SaveActionExecute() {
  events_.Guard(this, [this] {
    data::DbfDataset& agents = dm_.tblAgents;
    // Save does nothing unless a row is being edited or inserted.
    if (!agents.editing()) return;
    // If Post throws, Guard reports it, the row stays in edit mode, and the typed password stays
    // in the edit because the clear below is skipped.
    TakeTypedPassword();
    agents.Post();
    editPassword_->clear();
    // The grid and controls land on the saved row, including a new row's ID.
    FocusRow(agents.FieldByName(kId).Value());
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
    // Focus goes to the row tblAgents is on after the delete, or to none when the table is empty
    // or closed.
    FocusRow(agents.active() && agents.RecordCount() > 0 ? agents.FieldByName(kId).Value() : QVariant());
  });
  RefreshButtons();
}

}  // namespace orv::admin
