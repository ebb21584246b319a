// korvane: the console. One logged-in user at a time: the login, the dashboard of the reports
// the user may run, their filter windows, preview and designer, and the administration. It
// works on the tables of the working folder and takes the templates from OVReports beside the
// program; it takes no arguments.
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "admin/branches/estbconfig_window.h"
#include "admin/recipients/recipients_window.h"
#include "admin/users/sec_levels_window.h"
#include "admin/users/users_window.h"
#include "console/console_windows.h"
#include "console/main_window.h"
#include "console/report_mailer.h"
#include "console/report_wiring.h"
#include "console/tasks/ui/task_list_window.h"
#include "console/tasks/wizard/task_wizard.h"
#include "console/termination_signals.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "reports/core/program_runtime.h"
#include "reports/ui/progress_window.h"
#include "reports/ui/report_filter_window.h"
#include "reports/ui/qt_report_windows.h"

namespace {

// The windows of the console: the report side (console/report_wiring.h), the administration
// windows, the task list with its new-task wizard.
orv::console::ConsoleWindows Windows(orv::framework::UserPrompts& prompts, orv::framework::TOVApplicationEvents& events,
                                     orv::reports::FilterWindowEnv& filterEnv,
                                     orv::console::TOrvenstarMainfrm* const& mainWindow) {
  orv::console::ConsoleWindows w;
  orv::console::WireReports(w, filterEnv, mainWindow);
  w.openAdminWindow = [&prompts, &events, &filterEnv](orv::console::AdminWindow kind, QWidget* parent) -> QWidget* {
    switch (kind) {
      case orv::console::AdminWindow::BranchSettings:
        return new orv::admin::TfrmESTBCONFIGDef(filterEnv.runtime.dm(), prompts);
      case orv::console::AdminWindow::Recipients:
        return new orv::admin::TfrmRecipientGroups(filterEnv.runtime.dm(), prompts);
      case orv::console::AdminWindow::TaskList: {
        // The jobs and the job runner belong to the installation: the program's folder.
        orv::console::TaskListHooks hooks;
        hooks.newTask = [&events, &filterEnv](QWidget* owner) {
          // Jobs never run with raised rights here, so nobody is offered "highest privileges".
          orv::console::TaskWizardEnv env{filterEnv.runtime.dm(), events, QCoreApplication::applicationDirPath(),
                                          QStringLiteral("Orvenstar Reports")};
          return orv::console::RunNewTaskWizard(env, owner);
        };
        return new orv::console::TTaskSchedulerForm(filterEnv.runtime.dm(), QCoreApplication::applicationDirPath(), prompts,
                                                    std::move(hooks));
      }
      case orv::console::AdminWindow::Users:
        return new orv::admin::TfrmAgents(filterEnv.runtime.dm(), prompts);
      case orv::console::AdminWindow::PermissionLevels:
        return new orv::admin::TfrmSecurityLevels(filterEnv.runtime.dm(), prompts);
      default:
        break;
    }
    prompts.ShowInfo(parent, QStringLiteral("Orvenstar Reports"),
                     QStringLiteral("The \"%1\" window is not available in this build.").arg(AdminWindowName(kind)));
    return nullptr;
  };
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  orv::framework::GuardedApplication app(argc, argv);
  orv::framework::DialogPrompts prompts;
  orv::framework::TOVApplicationEvents events(prompts);
  app.SetApplicationEvents(&events);
  orv::console::TerminationSignals termination;

  auto windows = std::make_unique<orv::reports::QtReportWindows>(prompts);
  auto progress = std::make_unique<orv::reports::TfrmProgress>();
  orv::reports::QtReportWindows& reportWindows = *windows;
  std::unique_ptr<orv::reports::ProgramRuntime> runtime;
  const bool started = events.Guard(nullptr, [&] {
    orv::reports::RuntimeOptions options;
    options.windows = std::move(windows);
    options.progress = std::move(progress);
    runtime = std::make_unique<orv::reports::ProgramRuntime>(QCoreApplication::applicationDirPath(), std::move(options));
  });
  if (!started) return 1;
  reportWindows.SetMailer(orv::console::SmtpReportMailer(runtime->dm()));

  orv::reports::FilterWindowEnv filterEnv{*runtime, prompts};
  orv::console::TOrvenstarMainfrm* mainWindowRef = nullptr;
  orv::console::TOrvenstarMainfrm mainWindow(runtime->dm(), events, Windows(prompts, events, filterEnv, mainWindowRef));
  mainWindowRef = &mainWindow;
  reportWindows.SetParent(&mainWindow);
  mainWindow.FormCreate();
  if (termination.requested()) return 0;
  mainWindow.showMaximized();
  const int status = app.exec();
  app.SetApplicationEvents(nullptr);
  return status;
}
