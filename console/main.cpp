// korvane: the console. One logged-in user at a time: the login, the dashboard of the reports
// the user may run, their filter windows, preview and designer, and the administration. It
// works in its installation, the folder of the program (its tables, KQDB, MailReports and the
// templates in OVReports), whatever the working folder; it takes no arguments.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "console/admin_windows.h"
#include "console/console_windows.h"
#include "console/main_window.h"
#include "console/report_mailer.h"
#include "console/report_wiring.h"
#include "console/termination_signals.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "reports/core/program_runtime.h"
#include "reports/ui/progress_window.h"
#include "reports/ui/report_filter_window.h"
#include "reports/ui/qt_report_windows.h"

namespace {

// The windows of the console: the report side (console/report_wiring.h), the administration
// windows, the task list with its new-task wizard (console/admin_windows.h).
orv::console::ConsoleWindows Windows(const QString& installation, orv::framework::TOVApplicationEvents& events,
                                     orv::reports::FilterWindowEnv& filterEnv,
                                     orv::console::TOrvenstarMainfrm* const& mainWindow) {
  orv::console::ConsoleWindows w;
  orv::console::WireReports(w, filterEnv, mainWindow);
  w.openAdminWindow = orv::console::AdminWindowOpener({filterEnv.runtime.dm(), events, installation});
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  orv::framework::GuardedApplication app(argc, argv);
  orv::framework::DialogPrompts prompts;
  orv::framework::TOVApplicationEvents events(prompts);
  app.SetApplicationEvents(&events);
  orv::console::TerminationSignals termination;

  const QString installation = orv::reports::InstallationFolder();
  auto windows = std::make_unique<orv::reports::QtReportWindows>(prompts);
  auto progress = std::make_unique<orv::reports::TfrmProgress>();
  orv::reports::QtReportWindows& reportWindows = *windows;
  std::unique_ptr<orv::reports::ProgramRuntime> runtime;
  const bool started = events.Guard(nullptr, [&] {
    orv::reports::RuntimeOptions options;
    options.windows = std::move(windows);
    options.progress = std::move(progress);
    runtime = std::make_unique<orv::reports::ProgramRuntime>(installation, std::move(options));
  });
  if (!started) return 1;
  reportWindows.SetMailer(orv::console::SmtpReportMailer(runtime->dm()));

  orv::reports::FilterWindowEnv filterEnv{*runtime, prompts};
  filterEnv.workFolder = installation;
  orv::console::TOrvenstarMainfrm* mainWindowRef = nullptr;
  orv::console::TOrvenstarMainfrm mainWindow(runtime->dm(), events,
                                             Windows(installation, events, filterEnv, mainWindowRef), installation);
  mainWindowRef = &mainWindow;
  reportWindows.SetParent(&mainWindow);
  mainWindow.FormCreate();
  if (termination.requested()) return 0;
  mainWindow.showMaximized();
  const int status = app.exec();
  app.SetApplicationEvents(nullptr);
  return status;
}
