/*
 * Wires a ProgramRuntime from RuntimeOptions. Any progress or windows left null gets its headless
 * default. Settings are loaded from the program folder unless they were given, and the folder
 * paths come from the program folder unless templates were overridden.
 */
#include "reports/core/program_runtime.h"

#include <QCoreApplication>
#include <utility>

namespace orv::reports {

namespace {

ProgramPaths PathsOf(const QString& programFolder, const QString& templates) {
  ProgramPaths paths = ProgramPaths::ForProgramFolder(programFolder);
  // An empty templates option keeps the OVReports default.
  if (!templates.isEmpty()) paths.templates = templates;
  return paths;
}

template <typename Interface, typename Headless>
std::unique_ptr<Interface> OrHeadless(std::unique_ptr<Interface> given) {
  if (given) return given;
  return std::make_unique<Headless>();
}

}  // namespace

QString InstallationFolder() { return QCoreApplication::applicationDirPath(); }

// Members are built in declaration order, not list order. state_ is built first without arguments,
// then dm_ takes it, and context_ refers to all the earlier members.
ProgramRuntime::ProgramRuntime(const QString& programFolder, RuntimeOptions options)
    : progress_(OrHeadless<ReportProgress, HeadlessProgress>(std::move(options.progress))),
      windows_(OrHeadless<ReportWindows, HeadlessReportWindows>(std::move(options.windows))),
      dm_(programFolder, state_,
          options.settings ? std::move(*options.settings) : store::Settings::Load(programFolder)),
      context_{dm_, state_, *progress_, *windows_, PathsOf(programFolder, options.templates)},
      modules_(context_) {
  // context_ is built from its first five members only, so collectionThreads keeps its default
  // until this line sets it.
  context_.collectionThreads = options.collectionThreads;
}

ProgramRuntime::~ProgramRuntime() = default;

void ProgramRuntime::ForgetRuns() {
  // Every module's datasets are emptied before the criteria rows are cleared.
  modules_.EmptyDatasets();
  Criteria().Clear();
}

}  // namespace orv::reports
