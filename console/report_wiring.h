#pragma once
// The console's report side, wired once for korvane and its tests: each report's filter window
// as a maximised MDI child of the main window, and the runs forgotten at each change of user.
#include "console/console_windows.h"

namespace orv::reports {
struct FilterWindowEnv;
}

namespace orv::console {

class TOrvenstarMainfrm;

// Sets windows.openReportFilter and windows.forgetReportRuns over `env` (its runtime and
// prompts). The filter window is returned as its MDI sub-window, so freeing it takes the frame
// too; `mainWindow` is read when a window opens, so it may be set after this call. `env` and
// `mainWindow` must outlive the functions.
void WireReports(ConsoleWindows& windows, reports::FilterWindowEnv& env, TOrvenstarMainfrm* const& mainWindow);

}  // namespace orv::console
