#pragma once
// The report modules of one program: one instance per report kind, created at start-up
// (each loads its template then) and alive until the program ends. Modules not written yet
// are registered under their key, name and template and refuse to run with a clear error.
#include <array>
#include <memory>
#include <vector>

#include "reports/report_kinds.h"
#include "reports/report_module.h"

namespace orv::reports {

struct ReportContext;

// Whether report kind `kind` has its module written; every other kind is registered with a
// module that refuses to run with ReportNotAvailableError.
bool HasModule(TReports kind);
// The report kinds still without a module, in TReports order.
std::vector<TReports> MissingModules();

class ReportModules {
 public:
  // Creates the 19 modules in TReports order. `ctx` must outlive them.
  explicit ReportModules(ReportContext& ctx);
  ~ReportModules();

  // The module of report key `key`. Throws ReportRunError for a value that is no report key.
  TdmReport& Module(int key);
  TdmReport& Module(TReports kind) { return *modules_[static_cast<size_t>(kind)]; }

 private:
  std::array<std::unique_ptr<TdmReport>, kReportKindCount> modules_;
};

}  // namespace orv::reports
