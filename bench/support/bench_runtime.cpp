/*
 * Builds the runtime a benchmark runs one report module in. Options makes the reports folder under
 * the chain and points at the build's templates. The constructor then looks up the module for
 * `key`, prints any template problem and sets the shared criteria to the run's period. The
 * caller's additions come last.
 */
#include "bench/support/bench_runtime.h"

#include <QDir>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "reports/filters/criteria.h"

namespace orv::bench {

namespace {

reports::RuntimeOptions Options(const std::filesystem::path& chain, std::unique_ptr<reports::ReportWindows> windows) {
  QDir(QString::fromStdString(chain.string())).mkpath(QLatin1String(kReportsFolder));
  reports::RuntimeOptions o;
  o.templates = BuildTemplates();
  o.settings = store::Settings{};
  o.windows = std::move(windows);
  return o;
}

}  // namespace

QString BuildTemplates() {
  return QString::fromStdString(BuildProgram("OVReports"));
}

BenchRuntime::BenchRuntime(const std::filesystem::path& chain, int key,
                           const std::function<void(reports::CriteriaWriter&)>& criteria,
                           std::unique_ptr<reports::ReportWindows> windows)
    : runtime_(QString::fromStdString(chain.string()), Options(chain, std::move(windows))),
      report_(runtime_.Module(key)) {
  if (!report_.templateProblem().isEmpty())
    std::fprintf(stderr, "%s\n", report_.templateProblem().toLocal8Bit().constData());
  reports::CriteriaWriter w = runtime_.Criteria();
  // Cleared first, so only the period and what `criteria` adds are in force for the run.
  w.Clear();
  w.AddPeriod(from().date(), to().date());
  if (criteria) criteria(w);
}

}  // namespace orv::bench
