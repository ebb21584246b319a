/*
 * Installs two callbacks in ConsoleWindows: one opens a report's filter window in the main
 * window's MDI area, the other makes the runtime forget its report runs.
 */
#include "console/report_wiring.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "console/main_window.h"
#include "reports/core/program_runtime.h"
#include "reports/ui/report_filter_window.h"

namespace orv::console {

void WireReports(ConsoleWindows& windows, reports::FilterWindowEnv& env, TOrvenstarMainfrm* const& mainWindow) {
  // mainWindow is captured as a reference to the pointer, so its value at call time is used; the
  // parent argument is ignored.
  windows.openReportFilter = [&env, &mainWindow](int reportKey, QWidget*) -> QWidget* {
    reports::TfrmMain* window = reports::OpenReportFilter(env, reportKey, nullptr);
    QMdiSubWindow* sub = mainWindow->mdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    return sub;
  };
  windows.forgetReportRuns = [&env] { env.runtime.ForgetRuns(); };
}

}  // namespace orv::console
