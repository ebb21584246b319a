#pragma once
// KorvaneProgram: the console as its program wires it — the one ProgramRuntime (with the
// report windows and the progress window), the report-filter windows as MDI children, the
// administration windows, the task list with its wizard, and the main window over all of them.
// `korvane` creates one; the acceptance tests create one over a scratch folder with the user
// played through UserPrompts.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "console/main_window.h"
#include "store/settings.h"

namespace orv::framework {
class TOVApplicationEvents;
class UserPrompts;
}  // namespace orv::framework

namespace orv::reports {
class ProgramRuntime;
class QtReportWindows;
class TfrmProgress;
struct FilterWindowEnv;
}  // namespace orv::reports

namespace orv::console {

struct KorvaneOptions {
  QString programFolder;                     // orvenstar.ini, OVReports, the jobs and the job runner
  QString workFolder = QStringLiteral(".");  // the tables (".\" and ".\KQDB") and "SavedFilters.dat"
  std::optional<store::Settings> settings;   // nullopt = orvenstar.ini of the program's folder
  std::function<QDateTime()> now;            // the date ranges' today and the wizard's now; empty = the clock's
};

class KorvaneProgram {
 public:
  // Creates the runtime and the main window (FormCreate not yet run). Throws what
  // ProgramRuntime throws. `prompts` and `events` must outlive the program.
  KorvaneProgram(KorvaneOptions options, framework::UserPrompts& prompts, framework::TOVApplicationEvents& events);
  ~KorvaneProgram();
  KorvaneProgram(const KorvaneProgram&) = delete;
  KorvaneProgram& operator=(const KorvaneProgram&) = delete;

  TOrvenstarMainfrm& mainWindow() { return *mainWindow_; }
  reports::ProgramRuntime& runtime() { return *runtime_; }
  reports::TfrmProgress& progressWindow() { return *progress_; }

 private:
  ConsoleWindows Windows();

  KorvaneOptions options_;
  framework::UserPrompts& prompts_;
  framework::TOVApplicationEvents& events_;
  reports::QtReportWindows* reportWindows_ = nullptr;  // owned by the runtime
  reports::TfrmProgress* progress_ = nullptr;          // owned by the runtime
  std::unique_ptr<reports::ProgramRuntime> runtime_;
  std::unique_ptr<reports::FilterWindowEnv> filterEnv_;
  std::unique_ptr<TOrvenstarMainfrm> mainWindow_;
  TOrvenstarMainfrm* mainWindowRef_ = nullptr;  // the report wiring's view of mainWindow_, set once made
};

}  // namespace orv::console
