#pragma once
// TfrmRecipientGroups: the administrator's window for the mail recipients (Recipients.DBF) and
// the recipient groups (RecipientGroups.DBF) that mailing tasks address. Tab "Recipients
// Groups": the groups grid with its search bar and, for the focused group, its name, active flag
// and a tick list of every recipient; New, Edit, Save, Delete and Cancel. Tab "Recipients": the
// recipients in an editable grid, a form for the row being written and a record navigator.
//
// The ticks always show the focused group's GUsers (group_mask.h) whenever the group is
// not being edited — after a move, a save, a cancel, a delete and each return from the other
// tab — so Edit followed by Save stores exactly the members shown. While a group is being
// edited the grid, the search and the "Recipients" tab wait for Save or Cancel. Every table
// rule (IDs, required fields, packs, a deleted recipient's bit) is the data module's.
#include <QWidget>
#include <cstdint>

#include "framework/application_events.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace orv::data {
class DatasetModel;
}

namespace orv::framework {
class GridSearchBar;
class UserPrompts;
}

namespace orv::store {
class TdmZR;
}

namespace orv::admin {

struct MaskLimit;
class RecordNavigator;

class TfrmRecipientGroups : public QWidget {
 public:
  // Opens the group handles and reads the recipients (FormCreate); throws the table engine's
  // error when a table cannot be opened, with every handle it opened closed again. `dm` and
  // `prompts` must outlive the window. No parent: the main window's MDI area takes it.
  TfrmRecipientGroups(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);
  ~TfrmRecipientGroups() override;

  enum Page { GroupsPage = 0, RecipientsPage = 1 };

  QTabWidget* RzPageControl1() const { return pages_; }
  QTableView* GroupsGrid() const { return groupsGrid_; }
  framework::GridSearchBar* searchBar() const { return searchBar_; }
  QLineEdit* editGroupName() const { return groupName_; }
  QCheckBox* checkActive() const { return active_; }
  QListWidget* RecipientcxCheckListBox() const { return ticks_; }
  QLabel* maskNote() const { return maskNote_; }
  QPushButton* btnNew() const { return new_; }
  QPushButton* btnEdit() const { return edit_; }
  QPushButton* btnSave() const { return save_; }
  QPushButton* btnDelete() const { return delete_; }
  QPushButton* btnCancel() const { return cancel_; }
  QTableView* cxGrid1() const { return recipientsGrid_; }
  QLineEdit* editRecipientName() const { return recipientName_; }
  QLineEdit* editRecipientEmail() const { return recipientEmail_; }
  RecordNavigator* ReciptientcxDBNavigator() const { return navigator_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildGroupsPage(QWidget* page);
  void BuildRecipientsPage(QWidget* page);
  void FormCreate();
  void CloseTables();

  void RzPageControl1Change(int index);
  void NewActionExecute();
  void EditActionExecute();
  void SaveActionExecute();
  void CancelActionExecute();
  void DeleteActionExecute();
  void GroupsGridFocusedRecordChanged(int row);

  void RefreshButtons();
  void LoadRecipientList();
  void FillRecipientChecks();
  // Shows the ticks of the group the grid has focused (none without a group).
  void ShowFocusedGroup();
  // Focuses group `id` in the grid and shows it.
  void FocusGroup(int id);
  void ShowGroupMask(double gusers);
  void UntickAll();
  void SetTicksEditable(bool editable);
  int64_t SumTickedTags() const;
  MaskLimit Limit() const;
  void ShowError(const QString& message);

  store::TdmZR& dm_;
  framework::TOVApplicationEvents events_;
  bool ticksChanged_ = false;  // a tick changed since Add New Group / Edit Group Info
  bool syncing_ = true;        // the window moves the grid itself (or is being built): no focus handling

  QTabWidget* pages_ = nullptr;
  QTableView* groupsGrid_ = nullptr;
  data::DatasetModel* groupsModel_ = nullptr;
  framework::GridSearchBar* searchBar_ = nullptr;
  QWidget* groupEditors_ = nullptr;  // the name: writable only while editing
  QWidget* activeBox_ = nullptr;     // the active flag: the same
  QLineEdit* groupName_ = nullptr;
  QCheckBox* active_ = nullptr;
  QListWidget* ticks_ = nullptr;
  QLabel* maskNote_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTableView* recipientsGrid_ = nullptr;
  QLineEdit* recipientName_ = nullptr;
  QLineEdit* recipientEmail_ = nullptr;
  RecordNavigator* navigator_ = nullptr;
};

}  // namespace orv::admin
