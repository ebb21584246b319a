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
#include "admin/users/list_window.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace orv::data {
class FieldLineEditBinding;
}
namespace orv::store {
class TdmZR;
}

namespace orv::admin {

class TfrmAgents : public ListWindow {
 public:
  // FormCreate: opens tblAgentsGrid, tblAgents and LKPtblSecLevels of `dm` (errors go to the
  // error box through `prompts`; the window still opens). `dm` and `prompts` must outlive the
  // window.
  TfrmAgents(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);

  // The edit controls, for the user's hands in tests.
  QLineEdit* editName() const { return editName_; }
  QLineEdit* editPassword() const { return editPassword_; }
  QComboBox* cmbLevel() const { return cmbLevel_; }
  QCheckBox* chkActive() const { return chkActive_; }

 protected:
  // FormCloseQuery / FormClose: closes tblAgents and LKPtblSecLevels; tblAgentsGrid stays open.
  // A window freed without closing (at logout) leaves the tables as they are.
  void closeEvent(QCloseEvent* event) override;
  // Shows the user of the focused row in the edit controls.
  void FocusedRecordChanged(int row) override;

 private:
  void BuildControls();
  void FormCreate();
  void RefreshButtons();
  void NewActionExecute();
  void EditActionExecute();
  void SaveActionExecute();
  void CancelActionExecute();
  void DeleteActionExecute();
  // Puts the typed password into PASSWORD, or the stored one back when nothing was typed.
  void TakeTypedPassword();

  store::TdmZR& dm_;
  QGroupBox* userInfo_ = nullptr;
  QLineEdit* editName_ = nullptr;
  data::FieldLineEditBinding* nameBinding_ = nullptr;
  QLineEdit* editPassword_ = nullptr;
  QComboBox* cmbLevel_ = nullptr;
  QCheckBox* chkActive_ = nullptr;
};

}  // namespace orv::admin
