#include "reports/report_modules.h"

#include "reports/branch_detail_discounts.h"
#include "reports/branch_discounts.h"
#include "reports/branch_sales.h"
#include "reports/discount_types_summary.h"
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

// The report kinds whose module is written, with how to make it.
struct WrittenModule {
  TReports kind;
  std::unique_ptr<TdmReport> (*make)(ReportContext& ctx);
};
constexpr WrittenModule kWrittenModules[] = {
    {TReports::RNBranchSales, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchSales>(ctx); }},
    {TReports::RNBranchDiscounts, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchDiscounts>(ctx); }},
    {TReports::RNBranchDetailDiscounts, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchDetailDiscounts>(ctx); }},
    {TReports::RNBranchDiscountsTypesSummarry, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TBranchDiscountsTypesSummaryData>(ctx); }},
};

std::unique_ptr<TdmReport> CreateModule(ReportContext& ctx, const ReportKind& kind) {
  for (const WrittenModule& m : kWrittenModules)
    if (m.kind == kind.kind) return m.make(ctx);
  return std::make_unique<TdmPlannedReport>(ctx, kind);
}

}  // namespace

bool HasModule(TReports kind) {
  for (const WrittenModule& m : kWrittenModules)
    if (m.kind == kind) return true;
  return false;
}

std::vector<TReports> MissingModules() {
  std::vector<TReports> missing;
  for (const ReportKind& kind : ReportKinds())
    if (!HasModule(kind.kind)) missing.push_back(kind.kind);
  return missing;
}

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
