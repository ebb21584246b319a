// korvane: the console. One logged-in user at a time: the login, the dashboard of the reports
// the user may run, their filter windows, preview and designer, and the administration. It
// works in its installation, the folder of the program (its tables, KQDB, MailReports and the
// templates in OVReports), whatever the working folder; it takes no arguments.
#include <memory>

#include "console/program/korvane_program.h"
#include "console/termination_signals.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "reports/core/program_runtime.h"

int main(int argc, char** argv) {
  orv::framework::GuardedApplication app(argc, argv);
  orv::framework::DialogPrompts prompts;
  orv::framework::TOVApplicationEvents events(prompts);
  app.SetApplicationEvents(&events);
  orv::console::TerminationSignals termination;

  std::unique_ptr<orv::console::KorvaneProgram> program;
  const bool started = events.Guard(nullptr, [&] {
    orv::console::KorvaneOptions options;
    options.programFolder = options.workFolder = orv::reports::InstallationFolder();
    program = std::make_unique<orv::console::KorvaneProgram>(std::move(options), prompts, events);
  });
  if (!started) return 1;

  orv::console::TOrvenstarMainfrm& mainWindow = program->mainWindow();
  mainWindow.FormCreate();
  if (termination.requested()) return 0;
  mainWindow.showMaximized();
  const int status = app.exec();
  app.SetApplicationEvents(nullptr);
  return status;
}
