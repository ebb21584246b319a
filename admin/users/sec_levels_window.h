#pragma once
// TfrmSecurityLevels: the Permission levels window, where the administrator defines the rows
// of SECLEVELS.DBF — which reports (ACCESS_R, one bit per report key), which revenue centres
// (ACCESS_REV, the sum of their masks) and which companies and branches (Companies, Branches:
// comma lists) a user of the level may see.
//
// The ticks always show a row: the focused grid row's when the focus moves, for a new level
// the companies and branches of the level shown before (no report, no revenue centre), and
// the row's own again after Cancel. A companies or branches list longer than its
// field is refused with a message and nothing is written.
#include <QString>
#include <cstdint>
#include <vector>

#include "admin/users/list_window.h"

class QCloseEvent;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTreeWidget;

namespace orv::store {
class TdmZR;
}

namespace orv::admin {

class MaskListBinding;

// The report items of ACCESS_R in bit order (item i is the report key 2^i).
const std::vector<QString>& ReportItemTexts();

class TfrmSecurityLevels : public ListWindow {
 public:
  // FormCreate: builds the companies tree from the headquarters tables, lists the session's
  // revenue centres, opens tblseclevelgrid and tblSecLevels of `dm`. A step that fails is shown
  // in the error box through `prompts` and the steps after it are skipped. `dm` and `prompts`
  // must outlive the window.
  TfrmSecurityLevels(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);

  // The edit controls, for the user's hands in tests.
  QTabWidget* pages() const { return pages_; }
  QLineEdit* editName() const { return editName_; }
  QTreeWidget* CompainesRzCheckTree() const { return CompainesRzCheckTree_; }
  QListWidget* RevCenterscxCheckListBox() const { return RevCenterscxCheckListBox_; }
  QListWidget* cxDBCheckListBox() const { return cxDBCheckListBox_; }

 protected:
  // FormCloseQuery / FormClose: closes tblSecLevels and tblseclevelgrid. A window freed
  // without closing (at logout) leaves the tables as they are.
  void closeEvent(QCloseEvent* event) override;
  // Shows the focused row's ticks and makes its level the one the edit controls show.
  void FocusedRecordChanged(int row) override;

 private:
  void BuildControls();
  void FormCreate();
  void BuildCompaniesTree();
  void FillRevenueCentres();
  void RefreshButtons();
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

  store::TdmZR& dm_;
  QTabWidget* pages_ = nullptr;
  QLineEdit* editName_ = nullptr;
  QTreeWidget* CompainesRzCheckTree_ = nullptr;
  QListWidget* RevCenterscxCheckListBox_ = nullptr;
  QListWidget* cxDBCheckListBox_ = nullptr;
  MaskListBinding* reports_ = nullptr;
};

}  // namespace orv::admin
