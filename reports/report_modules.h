#pragma once
// The report modules of one program: one instance per report kind, created at start-up
// (each loads its template then) and alive until the program ends. Every kind has its module:
// the list of modules is checked against TReports when the program is built.
#include <array>
#include <memory>

#include "reports/report_kinds.h"
#include "reports/report_module.h"

namespace orv::reports {

struct ReportContext;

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
