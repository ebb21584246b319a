#pragma once
// TfrmSecurityLevels: the Permission levels window, where the administrator defines the rows
// of SECLEVELS.DBF — which reports (ACCESS_R, one bit per report key), which revenue centres
// (ACCESS_REV, the sum of their masks) and which companies and branches (Companies, Branches:
// comma lists) a user of the level may see.
//
// The ticks always show a row: the focused grid row's when the focus moves, none for a new
// level, and the row's own again after Cancel. A companies or branches list longer than its
// field is refused with a message and nothing is written.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "framework/application_events.h"

class QCloseEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTabWidget;
class QTreeWidget;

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

class GridColumns;
class MaskListBinding;

// The report items of ACCESS_R in bit order (item i is the report key 2^i).
const std::vector<QString>& ReportItemTexts();

class TfrmSecurityLevels : public QWidget {
 public:
  // FormCreate: builds the companies tree from the headquarters tables, lists the session's
  // revenue centres, opens tblseclevelgrid and tblSecLevels of `dm`. A step that fails is shown
  // in the error box through `prompts` and the steps after it are skipped. `dm` and `prompts`
  // must outlive the window.
  TfrmSecurityLevels(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);
  ~TfrmSecurityLevels() override;

  // The controls, for the user's hands in tests.
  QTableView* SecLevelGrid() const { return SecLevelGrid_; }
  framework::GridSearchBar* searchBar() const { return searchBar_; }
  QTabWidget* pages() const { return pages_; }
  QLineEdit* editName() const { return editName_; }
  QTreeWidget* CompainesRzCheckTree() const { return CompainesRzCheckTree_; }
  QListWidget* RevCenterscxCheckListBox() const { return RevCenterscxCheckListBox_; }
  QListWidget* cxDBCheckListBox() const { return cxDBCheckListBox_; }
  QPushButton* NewAction() const { return NewAction_; }
  QPushButton* EditAction() const { return EditAction_; }
  QPushButton* SaveAction() const { return SaveAction_; }
  QPushButton* DeleteAction() const { return DeleteAction_; }
  QPushButton* CancelAction() const { return CancelAction_; }

 protected:
  // FormCloseQuery / FormClose: closes tblSecLevels and tblseclevelgrid. A window freed
  // without closing (at logout) leaves the tables as they are.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void FormCreate();
  void BuildCompaniesTree();
  void FillRevenueCentres();
  void RefreshButtons();
  void FocusedRecordChanged(int row);
  void FocusLevel(const QVariant& id);
  // Ticks the revenue centres wholly inside `mask`.
  void ShowRevenueCentreMask(int64_t mask);
  // Ticks the branch nodes named in `branches` (comma list); the companies follow their branches.
  void ShowBranches(const QString& branches);
  int64_t SumTickedTags() const;
  // CEN_NO of the companies ticked or partly ticked that have branches, and EST_NO of the
  // ticked branches, in tree order.
  std::vector<int64_t> TickedCompanies() const;
  std::vector<int64_t> TickedBranches() const;
  void SetChangeable(bool changeable);
  void Action1Execute();
  void EditActionExecute();
  void SaveActionExecute();
  void CancelActionExecute();
  void DeleteActionExecute();
  void ShowBindingError(const QString& message);

  store::TdmZR& dm_;
  framework::UserPrompts& prompts_;
  framework::TOVApplicationEvents events_;
  data::DatasetModel* dsSecLevelDataSource_ = nullptr;
  GridColumns* gridColumns_ = nullptr;
  QTableView* SecLevelGrid_ = nullptr;
  framework::GridSearchBar* searchBar_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QLineEdit* editName_ = nullptr;
  QTreeWidget* CompainesRzCheckTree_ = nullptr;
  QListWidget* RevCenterscxCheckListBox_ = nullptr;
  QListWidget* cxDBCheckListBox_ = nullptr;
  MaskListBinding* reports_ = nullptr;
  QPushButton* NewAction_ = nullptr;
  QPushButton* EditAction_ = nullptr;
  QPushButton* SaveAction_ = nullptr;
  QPushButton* DeleteAction_ = nullptr;
  QPushButton* CancelAction_ = nullptr;
};

}  // namespace orv::admin
