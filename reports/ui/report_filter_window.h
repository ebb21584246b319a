#pragma once
// TfrmMain: the report-filter window of one report key, an MDI child of the console. It shows
// that key's filter panels, the companies and branches the user may see and the key's saved
// filters; "Print Report" writes the criteria rows and runs the key's module (or opens its
// designer with "Modify Report" ticked); the administrator adds and edits saved filters.
//
// The console creates it with OpenReportFilter and puts it into its QMdiArea; it deletes
// itself when closed. At most one exists at a time: the windows share the data module's
// tblFilterMaster. Closing it while its report runs hides it and deletes it when the run
// has ended.
#include <QDate>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "reports/filters/filter_criteria.h"
#include "reports/filters/filter_kinds.h"
#include "reports/filters/pick_lists.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::framework {
class LabelBlinker;
class UserPrompts;
}

namespace orv::reports {

class ProgramRuntime;
class TfrmGrid;
class TfrmSalesVals;

// What a filter window needs from the program. Everything is referred to, not owned, and must
// outlive the window. The user's level (ViCurrentUserLevel) and rights are read from
// runtime.state() when the window is created: the console fills them at login.
struct FilterWindowEnv {
  ProgramRuntime& runtime;   // data module, session state, report modules
  framework::UserPrompts& prompts;  // every question, message and modal dialog of the window
  std::function<QDate()> today = [] { return QDate::currentDate(); };  // "today" of the ranges
  QString workFolder = QStringLiteral(".");                           // where "SavedFilters.dat" lives
};

// The level of the administrator, who alone adds and edits saved filters.
inline constexpr int kAdministratorLevel = -2;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  // Builds the window for `reportKey` (FormCreate): its panels, the companies tree and the
  // saved-filter list. Throws the engine's error when a table cannot be read; nothing is left
  // open then.
  TfrmMain(FilterWindowEnv& env, int reportKey, QWidget* parent = nullptr);
  ~TfrmMain() override;

  int reportKey() const { return reportKey_; }
  // The beat of the blinking labels (the e-mail notes and "Saved Filters").
  framework::LabelBlinker& notesBlinker() const { return *blinker_; }

  // ---- the form's controls ----
  QWidget *pnlDate, *pnlDate2, *pnlDateSingle, *pnlCompanies, *pnlRevCent, *pnlDiscount, *pnlCoupon,
      *pnlMenuGroups, *pnlMenuItems, *pnlOrderNumbers, *pnlPhoneNo, *pnlOrderCount, *pnlOrdCount2, *pnlStartTime,
      *pnlOpenSession, *pnlZeroChecks, *pnlDetails, *pnlSalesVals;
  QComboBox *SetcxComboBox, *cxComboBox1, *SinglecxComboBox;
  QDateEdit *editFromDate, *editToDate, *editFromDate2, *editToDate2, *editDate;
  QTreeWidget* CompainesRzCheckTree;
  QLineEdit *editRC, *EditDiscount, *EditCoupon, *editMenuGroups, *editMenuItems;
  QLineEdit *editOrderNumbers, *editPhoneNo;
  QSpinBox *editOrderCountFrom, *editOrderCountTo, *editOrderCountFrom2, *editOrderCountTo2;
  QComboBox* cbStartTime;
  QCheckBox *cbOpenSessions, *cbZeroChecks, *cbDetails;
  QPushButton* RzButton1;  // "Edit Values"
  QTreeWidget* reportsfilter;
  QLineEdit* FilterNameRzDBEdit;
  QWidget* SenbyMailrzpanel;
  QAction *actAddNewFilters, *actEditFilters, *actSaveFilters, *actCancel;
  QCheckBox* cbDesign;
  QPushButton* btnPrint;
  QStatusBar* statusBar;

  // The panel of filter kind `kind`; nullptr for the kinds without one.
  QWidget* PanelOf(TAvailableFilters kind) const;
  // Shows exactly the panels of the kinds in `filters`.
  void DisplayFilters(TFilterList filters);
  // The criteria the controls hold now.
  FilterWindowValues Values() const;
  // The band editor once "Edit Values" has opened it; nullptr before.
  TfrmSalesVals* salesValuesWindow() const { return frmSalesVals_; }
  // The saved-filter node carrying `id`; nullptr when the list lacks it.
  QTreeWidgetItem* SavedFilterNode(int id) const;

 public slots:
  void btnPrintClick();
  void cbDesignClick();
  void actAddNewFiltersExecute();
  void actEditFiltersExecute();
  void actSaveFiltersExecute();
  void actCancelExecute();
  void editMenuGroupsButtonClick() { PickInto(PickList::MenuGroups, editMenuGroups); }
  void editMenuItemsButtonClick() { PickInto(PickList::MenuItems, editMenuItems); }
  void editRCButtonClick() { PickInto(PickList::RevenueCenters, editRC); }
  void EditCouponButtonClick() { PickInto(PickList::Coupons, EditCoupon); }
  void EditDiscountButtonClick() { PickInto(PickList::Discounts, EditDiscount); }
  void RzButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  QWidget* BuildSavedFilterArea();
  void FormShow();
  void FillSavedFilters();
  void UpdateActions();
  void reportsfilterChange(QTreeWidgetItem* node);
  void RangeChanged(QComboBox* combo, QDateEdit* from, QDateEdit* to);
  void YearStartChanged();
  void SetValues(const FilterWindowValues& values);
  void PickInto(PickList list, QLineEdit* edit);
  void RunReport();
  // Closes tblFilterMaster the first time it is called (FormCloseQuery).
  void ReleaseSavedFilters();
  // Runs `step` and shows what it throws; false when it threw.
  bool Guarded(const std::function<void()>& step);

  FilterWindowEnv& env_;
  const int reportKey_;
  framework::LabelBlinker* blinker_;  // the e-mail notes and "Saved Filters"
  std::map<TAvailableFilters, QWidget*> panels_;
  TfrmSalesVals* frmSalesVals_ = nullptr;
  TfrmGrid* picker_ = nullptr;  // the pick lists' dialog, made on first use
  bool shown_ = false;
  bool running_ = false;       // this window's report run is under way
  bool closeAfterRun_ = false; // the user closed the window during the run
  bool savedFiltersReleased_ = false;
};

// Creates the filter window of `reportKey` for the user of env.runtime.state(), deleted when
// closed (the console's entry: it adds the window to its MDI area and shows it maximised).
// Throws what the window's creation throws.
TfrmMain* OpenReportFilter(FilterWindowEnv& env, int reportKey, QWidget* parent);

}  // namespace orv::reports
