#pragma once
// A report module ready to run over a benchmark chain: the program runtime over the chain
// (default settings, the build's templates, MailReports created) and the criteria of a run
// over the chain's year. What the benchmarks that run report modules share.
#include <QDateTime>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

#include "reports/core/program_runtime.h"

namespace orv::bench {

// OVReports of the build this benchmark belongs to (beside its bench folder).
QString BuildTemplates();

class BenchRuntime {
 public:
  // The runtime over `chain` with the module of report `key`; the criteria hold the year 2017,
  // then what `criteria` adds (may be empty). Prints the module's template problem, if any, to
  // standard error.
  // `windows` replaces the headless ones (a benchmark that works inside a preview, say).
  BenchRuntime(const std::filesystem::path& chain, int key,
               const std::function<void(reports::CriteriaWriter&)>& criteria = {},
               std::unique_ptr<reports::ReportWindows> windows = nullptr);

  reports::ProgramRuntime& runtime() { return runtime_; }
  reports::TdmReport& report() { return report_; }
  // The run's period: the whole of 2017.
  QDateTime from() const { return QDateTime(QDate(2017, 1, 1), QTime(0, 0)); }
  QDateTime to() const { return QDateTime(QDate(2017, 12, 31), QTime(23, 59, 59, 999)); }

 private:
  reports::ProgramRuntime runtime_;
  reports::TdmReport& report_;
};

}  // namespace orv::bench
