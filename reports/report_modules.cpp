#include "reports/report_modules.h"

#include "reports/branch_sales.h"
#include "reports/report_errors.h"

namespace orv::reports {

namespace {

// A report kind whose module is not written yet: it keeps its template and name and
// refuses to run or open the designer.
class TdmPlannedReport : public TdmReport {
 public:
  TdmPlannedReport(ReportContext& ctx, const ReportKind& kind) : TdmReport(ctx, kind) { LoadTemplate(); }

 protected:
  bool Available() const override { return false; }
};

std::unique_ptr<TdmReport> CreateModule(ReportContext& ctx, const ReportKind& kind) {
  switch (kind.kind) {
    case TReports::RNBranchSales: return std::make_unique<TdmBranchSales>(ctx);
    default: return std::make_unique<TdmPlannedReport>(ctx, kind);
  }
}

}  // namespace

ReportModules::ReportModules(ReportContext& ctx) {
  for (const ReportKind& kind : ReportKinds()) modules_[static_cast<size_t>(kind.kind)] = CreateModule(ctx, kind);
}

ReportModules::~ReportModules() = default;

TdmReport& ReportModules::Module(int key) {
  const ReportKind* kind = FindReportKind(key);
  if (!kind) throw ReportRunError(QStringLiteral("%1 is not a report key").arg(key));
  return Module(kind->kind);
}

}  // namespace orv::reports
