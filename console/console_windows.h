#pragma once
// The windows the console opens that other parts of the program provide: the report-filter
// window and the administration windows. The main window and the dashboard call them through
// these functions and decide themselves when a window is freed.
#include <QString>
#include <functional>

class QWidget;

namespace orv::console {

// The administration windows of the menus.
enum class AdminWindow { Users, PermissionLevels, Recipients, TaskList, BranchSettings };

// The menu item's caption of `kind` without its access letter ("Users", "Branches info").
QString AdminWindowName(AdminWindow kind);

struct ConsoleWindows {
  // Opens the filter window of report key `reportKey` with `parent` as owner and returns it, or
  // null when nothing stays open. The dashboard frees it before opening another one and when
  // the rights are applied again.
  std::function<QWidget*(int reportKey, QWidget* parent)> openReportFilter;
  // Creates administration window `kind` for the main window's MDI area (which shows and owns
  // it), or returns null when nothing opens.
  std::function<QWidget*(AdminWindow kind, QWidget* parent)> openAdminWindow;
  // Empties what the report runs so far left (their datasets, the criteria rows); called at
  // every logout and login, so no user is shown another's figures. May be empty.
  std::function<void()> forgetReportRuns;
};

}  // namespace orv::console
