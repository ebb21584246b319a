#pragma once
// The administration windows korvane opens from its menus: users, permission levels,
// recipients, the task list with its new-task wizard, branch settings.
#include <QDateTime>
#include <QString>
#include <functional>

#include "console/console_windows.h"

namespace orv::store {
class TdmZR;
}

namespace orv::framework {
class TOVApplicationEvents;
}

namespace orv::console {

// What the windows work on; `dm` and `events` must outlive every window opened.
struct AdminWindowsEnv {
  store::TdmZR& dm;
  framework::TOVApplicationEvents& events;  // the error box, and the user's answers (prompts())
  QString installation;                     // the task list's jobs and the job runner
  std::function<QDateTime()> now;           // the new-task wizard's now; empty = the clock's
};

// ConsoleWindows::openAdminWindow over the real windows.
std::function<QWidget*(AdminWindow kind, QWidget* parent)> AdminWindowOpener(AdminWindowsEnv env);

}  // namespace orv::console
