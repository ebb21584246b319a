#pragma once
// TDWDockingIForm: the docked list of the reports the logged-in user may run. It rebuilds the
// list from the current permission level after every login and logout, opens the report's
// filter window when the user picks one, and loads the user's access rights (the three access
// filters of the session state).
#include <QDockWidget>
#include <QPointer>
#include <array>

#include "console/console_windows.h"
#include "reports/core/report_kinds.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace orv::store {
class TdmZR;
}

namespace orv::framework {
class TOVApplicationEvents;
}

namespace orv::console {

struct TMember {
  QString Name;  // the display name, blanks included
  int ID = 0;    // the report key
};

class TDWDockingIForm : public QDockWidget {
 public:
  // `dm`, `events` and `openReportFilter`'s targets must outlive the dashboard.
  TDWDockingIForm(store::TdmZR& dm, framework::TOVApplicationEvents& events,
                  std::function<QWidget*(int reportKey, QWidget* parent)> openReportFilter, QWidget* parent);
  ~TDWDockingIForm() override;

  // Empties the list and lists every report of the current level (all of them for the
  // administrator, none for nobody logged in), sorted by name; frees an open filter window
  // first. Throws the table engine's error when SECLEVELS.DBF cannot be read (the list then
  // stays empty).
  void AdjustUserReports();
  // Loads the current level's companies, branches and revenue centres into the session state.
  // Throws the table engine's error when SECLEVELS.DBF cannot be read.
  void AdjustUserPrivirages();

  QTreeWidget* treeReps() const { return treeReps_; }
  // The filter window opened last, while it exists.
  QWidget* frmMain() const { return frmMain_; }
  // The report keys listed, in the list's order.
  std::vector<int> ListedKeys() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void treeRepsChange(QTreeWidgetItem* current);
  void FreeFilterWindow();

  store::TdmZR& dm_;
  std::function<QWidget*(int, QWidget*)> openReportFilter_;
  QTreeWidget* treeReps_;
  QPointer<QWidget> frmMain_;
  bool SystemStart_ = false;
  std::array<TMember, reports::kReportKindCount> VarrMemberReports_;
};

}  // namespace orv::console
