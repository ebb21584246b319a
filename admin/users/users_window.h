#pragma once
// TfrmAgents: the Users window, the administrator's list of AGENTS.DBF — name, password,
// permission level and active flag. The grid shows tblAgentsGrid; the edit controls show and
// change the row of tblAgents that the grid's focused row names. The table rules (new IDs,
// required name, the built-in users, passwords stored hashed, the pack after a delete) are the
// data module's; this window adds the controls, the button states and the search bar.
//
// The password edit never shows what is stored: it starts empty at every Edit and Add, a text
// typed there becomes the new password (stored hashed), and an edit saved with it empty keeps
// the stored password. A new user saved without one gets the empty password.
#include <QWidget>

#include "framework/application_events.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace orv::data {
class DatasetModel;
class FieldLineEditBinding;
}
namespace orv::framework {
class GridSearchBar;
class UserPrompts;
}
namespace orv::store {
class TdmZR;
}

namespace orv::admin {

class GridColumns;

class TfrmAgents : public QWidget {
 public:
  // FormCreate: opens tblAgentsGrid, tblAgents and LKPtblSecLevels of `dm` (errors go to the
  // error box through `prompts`; the window still opens). `dm` and `prompts` must outlive the
  // window.
  TfrmAgents(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);
  ~TfrmAgents() override;

  // The controls, for the user's hands in tests.
  QTableView* AgentsGrid() const { return AgentsGrid_; }
  framework::GridSearchBar* searchBar() const { return searchBar_; }
  QLineEdit* editName() const { return editName_; }
  QLineEdit* editPassword() const { return editPassword_; }
  QComboBox* cmbLevel() const { return cmbLevel_; }
  QCheckBox* chkActive() const { return chkActive_; }
  QPushButton* NewAction() const { return NewAction_; }
  QPushButton* EditAction() const { return EditAction_; }
  QPushButton* SaveAction() const { return SaveAction_; }
  QPushButton* DeleteAction() const { return DeleteAction_; }
  QPushButton* CancelAction() const { return CancelAction_; }

 protected:
  // FormCloseQuery / FormClose: closes tblAgents and LKPtblSecLevels; tblAgentsGrid stays open.
  // A window freed without closing (at logout) leaves the tables as they are.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void FormCreate();
  void RefreshButtons();
  void FocusedRecordChanged(int row);
  // Makes the grid row of user `id` the focused one (the first row when none has it).
  void FocusUser(const QVariant& id);
  void NewActionExecute();
  void EditActionExecute();
  void SaveActionExecute();
  void CancelActionExecute();
  void DeleteActionExecute();
  // Puts the typed password into PASSWORD, or the stored one back when nothing was typed.
  void TakeTypedPassword();
  void ShowBindingError(const QString& message);

  store::TdmZR& dm_;
  framework::UserPrompts& prompts_;
  framework::TOVApplicationEvents events_;
  data::DatasetModel* dsAgentsGridDataSource_ = nullptr;
  GridColumns* gridColumns_ = nullptr;
  QTableView* AgentsGrid_ = nullptr;
  framework::GridSearchBar* searchBar_ = nullptr;
  QGroupBox* userInfo_ = nullptr;
  QLineEdit* editName_ = nullptr;
  data::FieldLineEditBinding* nameBinding_ = nullptr;
  QLineEdit* editPassword_ = nullptr;
  QComboBox* cmbLevel_ = nullptr;
  QCheckBox* chkActive_ = nullptr;
  QPushButton* NewAction_ = nullptr;
  QPushButton* EditAction_ = nullptr;
  QPushButton* SaveAction_ = nullptr;
  QPushButton* DeleteAction_ = nullptr;
  QPushButton* CancelAction_ = nullptr;
};

}  // namespace orv::admin
