/*
 * Builds the function the main window calls to create an administration window: each AdminWindow
 * kind becomes a new window over the shared data module and the events' prompts. The task list
 * also gets a hook whose new-task action runs the wizard with the same data, events and
 * installation. A kind without a case gets an information box naming the window and a null result,
 * so the caller opens nothing.
 */
#include "console/admin_windows.h"

#include "admin/branches/estbconfig_window.h"
#include "admin/recipients/recipients_window.h"
#include "admin/users/sec_levels_window.h"
#include "admin/users/users_window.h"
#include "console/tasks/ui/task_list_window.h"
#include "console/tasks/wizard/task_wizard.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"

namespace orv::console {

std::function<QWidget*(AdminWindow, QWidget*)> AdminWindowOpener(AdminWindowsEnv env) {
  return [env](AdminWindow kind, QWidget* parent) -> QWidget* {
    framework::UserPrompts& prompts = env.events.prompts();
    switch (kind) {
      case AdminWindow::BranchSettings:
        return new admin::TfrmESTBCONFIGDef(env.dm, prompts);
      case AdminWindow::Recipients:
        return new admin::TfrmRecipientGroups(env.dm, prompts);
      case AdminWindow::TaskList: {
        TaskListHooks hooks;
        hooks.newTask = [env](QWidget* owner) {
          // Jobs never run with raised rights here, so nobody is offered "highest privileges".
          TaskWizardEnv wizard{env.dm, env.events, env.installation, QStringLiteral("Orvenstar Reports")};
          // An empty env.now leaves the wizard's own default clock in place.
          if (env.now) wizard.now = env.now;
          return RunNewTaskWizard(wizard, owner);
        };
        return new TTaskSchedulerForm(env.dm, env.installation, prompts, std::move(hooks));
      }
      case AdminWindow::Users:
        return new admin::TfrmAgents(env.dm, prompts);
      case AdminWindow::PermissionLevels:
        return new admin::TfrmSecurityLevels(env.dm, prompts);
      default:
        break;
    }
    // The name comes from AdminWindowName, so the box shows the same caption as the menu item.
    prompts.ShowInfo(parent, QStringLiteral("Orvenstar Reports"),
                     QStringLiteral("The \"%1\" window is not available in this build.").arg(AdminWindowName(kind)));
    return nullptr;
  };
}

}  // namespace orv::console
