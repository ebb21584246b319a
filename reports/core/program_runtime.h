#pragma once
// ProgramRuntime: a program around the report modules, wired in one place — the session
// state, the data module over the program's folder, the progress, the windows, the context the
// modules share and the 19 modules themselves. The console, the mail engine, run_report, the
// benchmarks and the tests each create one; what differs between them comes in
// RuntimeOptions.
#include <QString>
#include <memory>
#include <optional>

#include "reports/filters/criteria.h"
#include "reports/core/report_context.h"
#include "reports/core/report_modules.h"
#include "reports/core/report_progress.h"
#include "reports/core/report_windows.h"
#include "store/common.h"
#include "store/dm_zr.h"
#include "store/settings.h"

namespace orv::reports {

// The folder of the running program file (links resolved): the installation. Both programs
// work there, whatever the working folder they were started from.
QString InstallationFolder();

// What varies between the programs; every member has the headless program's default.
struct RuntimeOptions {
  QString templates;                         // "" = OVReports of the program's folder
  std::unique_ptr<ReportWindows> windows;    // null = HeadlessReportWindows
  std::unique_ptr<ReportProgress> progress;  // null = HeadlessProgress
  std::optional<store::Settings> settings;   // nullopt = orvenstar.ini of the program's folder
  int collectionThreads = 0;                 // ReportContext::collectionThreads
};

class ProgramRuntime {
 public:
  // Creates the state, the data module over `programFolder`, then the modules (each loads its
  // template). Throws what the settings and the data module throw (StoreError for an
  // unreadable orvenstar.ini, say); nothing is left behind then. A widget given as progress or
  // windows must not be deleted by its Qt parent while the runtime lives.
  explicit ProgramRuntime(const QString& programFolder, RuntimeOptions options = {});
  ~ProgramRuntime();
  ProgramRuntime(const ProgramRuntime&) = delete;
  ProgramRuntime& operator=(const ProgramRuntime&) = delete;

  store::Common& state() { return state_; }
  store::TdmZR& dm() { return dm_; }
  ReportProgress& progress() { return *progress_; }
  ReportWindows& windows() { return *windows_; }
  ReportContext& context() { return context_; }
  ReportModules& modules() { return modules_; }
  // The module of report key `key`; throws ReportRunError for a value that is no report key.
  TdmReport& Module(int key) { return modules_.Module(key); }
  // Forgets what the runs so far left (every module's datasets and the criteria rows), as when
  // another user logs in. Throws ReportBusyError while a run is under way.
  void ForgetRuns();
  // A writer over the criteria rows (dm().tblFilters) the next run reads.
  CriteriaWriter Criteria() { return CriteriaWriter(dm_.tblFilters); }

 private:
  // Declared in creation order; destroyed in reverse, so nothing outlives what it refers to.
  store::Common state_;
  std::unique_ptr<ReportProgress> progress_;
  std::unique_ptr<ReportWindows> windows_;
  store::TdmZR dm_;
  ReportContext context_;
  ReportModules modules_;
};

}  // namespace orv::reports
