// korvane: the console. One logged-in user at a time: the login, the dashboard of the reports
// the user may run, their filter windows, preview and designer, and the administration. It
// works on the tables of the working folder and takes the templates from OVReports beside the
// program; it takes no arguments.
#include <QCoreApplication>
#include <memory>

#include "console/console_windows.h"
#include "console/main_window.h"
#include "console/report_mailer.h"
#include "console/termination_signals.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "reports/program_runtime.h"
#include "reports/ui/progress_window.h"
#include "reports/ui/qt_report_windows.h"

namespace {

// The windows that come with later parts of the console, until they are linked in.
orv::console::ConsoleWindows NotYetAvailable(orv::framework::UserPrompts& prompts) {
  orv::console::ConsoleWindows w;
  w.openReportFilter = [&prompts](int reportKey, QWidget* parent) -> QWidget* {
    prompts.ShowInfo(parent, QStringLiteral("Orvenstar Reports"),
                     QStringLiteral("The report filter window (report %1) is not available in this build.").arg(reportKey));
    return nullptr;
  };
  w.openAdminWindow = [&prompts](orv::console::AdminWindow kind, QWidget* parent) -> QWidget* {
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

  auto windows = std::make_unique<orv::reports::QtReportWindows>();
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

  orv::console::TOrvenstarMainfrm mainWindow(runtime->dm(), events, NotYetAvailable(prompts));
  reportWindows.SetParent(&mainWindow);
  mainWindow.FormCreate();
  if (termination.requested()) return 0;
  mainWindow.showMaximized();
  const int status = app.exec();
  app.SetApplicationEvents(nullptr);
  return status;
}
