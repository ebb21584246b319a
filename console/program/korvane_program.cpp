#include "console/program/korvane_program.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "admin/branches/estbconfig_window.h"
#include "admin/recipients/recipients_window.h"
#include "admin/users/sec_levels_window.h"
#include "admin/users/users_window.h"
#include "console/report_mailer.h"
#include "console/tasks/ui/task_list_window.h"
#include "console/tasks/wizard/task_wizard.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "reports/core/program_runtime.h"
#include "reports/ui/progress_window.h"
#include "reports/ui/qt_report_windows.h"
#include "reports/ui/report_filter_window.h"

namespace orv::console {

namespace {
const QString kProductName = QStringLiteral("Orvenstar Reports");
}

KorvaneProgram::KorvaneProgram(KorvaneOptions options, framework::UserPrompts& prompts,
                               framework::TOVApplicationEvents& events)
    : options_(std::move(options)), prompts_(prompts), events_(events) {
  auto windows = std::make_unique<reports::QtReportWindows>(prompts_);
  auto progress = std::make_unique<reports::TfrmProgress>();
  reportWindows_ = windows.get();
  progress_ = progress.get();
  reports::RuntimeOptions runtimeOptions;
  runtimeOptions.windows = std::move(windows);
  runtimeOptions.progress = std::move(progress);
  runtimeOptions.settings = options_.settings;
  runtime_ = std::make_unique<reports::ProgramRuntime>(options_.programFolder, std::move(runtimeOptions));
  reportWindows_->SetMailer(SmtpReportMailer(runtime_->dm()));

  filterEnv_ = std::make_unique<reports::FilterWindowEnv>(reports::FilterWindowEnv{*runtime_, prompts_});
  filterEnv_->workFolder = options_.workFolder;
  if (options_.now) filterEnv_->today = [now = options_.now] { return now().date(); };

  mainWindow_ = std::make_unique<TOrvenstarMainfrm>(runtime_->dm(), events_, Windows(), options_.workFolder);
  reportWindows_->SetParent(mainWindow_.get());
  progress_->SetOwner(mainWindow_.get());
}

KorvaneProgram::~KorvaneProgram() {
  // The runtime owns the progress window, not the main window going first.
  progress_->SetOwner(nullptr);
  mainWindow_.reset();
}

// Each report's filter window is a maximised MDI child of the main window (returned as its
// sub-window, so freeing it takes the frame too); the administration windows and the task list
// with its new-task wizard open over the runtime's data module.
ConsoleWindows KorvaneProgram::Windows() {
  ConsoleWindows w;
  w.openReportFilter = [this](int reportKey, QWidget*) -> QWidget* {
    reports::TfrmMain* window = reports::OpenReportFilter(*filterEnv_, reportKey, nullptr);
    QMdiSubWindow* sub = mainWindow_->mdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    return sub;
  };
  w.openAdminWindow = [this](AdminWindow kind, QWidget* parent) -> QWidget* {
    store::TdmZR& dm = runtime_->dm();
    switch (kind) {
      case AdminWindow::BranchSettings:
        return new admin::TfrmESTBCONFIGDef(dm, prompts_);
      case AdminWindow::Recipients:
        return new admin::TfrmRecipientGroups(dm, prompts_);
      case AdminWindow::TaskList: {
        // The jobs and the job runner belong to the installation: the program's folder.
        TaskListHooks hooks;
        hooks.newTask = [this](QWidget* owner) {
          // Jobs never run with raised rights here, so nobody is offered "highest privileges".
          TaskWizardEnv env{runtime_->dm(), events_, options_.programFolder, kProductName};
          if (options_.now) env.now = options_.now;
          return RunNewTaskWizard(env, owner);
        };
        return new TTaskSchedulerForm(dm, options_.programFolder, prompts_, std::move(hooks));
      }
      case AdminWindow::Users:
        return new admin::TfrmAgents(dm, prompts_);
      case AdminWindow::PermissionLevels:
        return new admin::TfrmSecurityLevels(dm, prompts_);
      default:
        break;
    }
    prompts_.ShowInfo(parent, kProductName,
                      QStringLiteral("The \"%1\" window is not available in this build.").arg(AdminWindowName(kind)));
    return nullptr;
  };
  return w;
}

}  // namespace orv::console
