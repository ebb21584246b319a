#include "console/program/korvane_program.h"

#include "console/admin_windows.h"
#include "console/report_mailer.h"
#include "console/report_wiring.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "reports/core/program_runtime.h"
#include "reports/ui/progress_window.h"
#include "reports/ui/qt_report_windows.h"
#include "reports/ui/report_filter_window.h"

namespace orv::console {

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
  mainWindowRef_ = mainWindow_.get();
  reportWindows_->SetParent(mainWindow_.get());
  progress_->SetOwner(mainWindow_.get());
}

KorvaneProgram::~KorvaneProgram() {
  // The runtime owns the progress window, not the main window going first.
  progress_->SetOwner(nullptr);
  mainWindow_.reset();
}

// The report side (each report's filter window a maximised MDI child; the runs forgotten when
// the user changes) and the administration windows over the runtime's data module.
ConsoleWindows KorvaneProgram::Windows() {
  ConsoleWindows w;
  WireReports(w, *filterEnv_, mainWindowRef_);
  w.openAdminWindow = AdminWindowOpener({runtime_->dm(), events_, options_.programFolder, options_.now});
  return w;
}

}  // namespace orv::console
