#pragma once
// The report modules of one program: one instance per report kind, created when first asked
// for (each loads its template then: a program that runs one report reads one template) and
// alive until the program ends. Every kind has its module: the list of modules is checked
// against TReports when the program is built.
#include <array>
#include <memory>

#include "reports/core/report_kinds.h"
#include "reports/core/report_module.h"

namespace orv::reports {

struct ReportContext;

class ReportModules {
 public:
  // The modules are created on first use. `ctx` must outlive them.
  explicit ReportModules(ReportContext& ctx);
  ~ReportModules();

  // The module of report key `key`, created on first use. Throws ReportRunError for a value
  // that is no report key.
  TdmReport& Module(int key);
  // The module of `kind`, created on first use.
  TdmReport& Module(TReports kind);
  // Empties the datasets of every module created so far (TdmReport::EmptyDatasets).
  void EmptyDatasets();

 private:
  ReportContext& ctx_;
  std::array<std::unique_ptr<TdmReport>, kReportKindCount> modules_;
};

}  // namespace orv::reports
