/*
 * Builds the branch comparison report: for each branch, the check count and sales total of five
 * days (the report date and four earlier days) in columns Trans1..Trans5 and Net1..Net5. The frame
 * walks the days in ComparisonDays order, so a check's walk index picks its column. The day labels
 * go to the template after the run.
 */
#include "reports/sales/branch_sales_comp_internal.h"

#include "data/field.h"

namespace orv::reports {

TdmBranchSalesComp::TdmBranchSalesComp(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNBranchSalesComparison)) {
  for (int n = 0; n < kDays; ++n) {
    trans_[static_cast<size_t>(n)] = &tblData.AddField(QStringLiteral("Trans%1").arg(n + 1), data::FieldType::Float);
    net_[static_cast<size_t>(n)] = &tblData.AddField(QStringLiteral("Net%1").arg(n + 1), data::FieldType::Float);
  }
  LoadTemplate();
}

std::array<xb::Date, TdmBranchSalesComp::kDays> TdmBranchSalesComp::ComparisonDays(xb::Date d) {
  auto before = [d](int days) { return xb::Date{d.jdn - days}; };
  // Offsets are in days from d; 7, 35 and 364 are whole weeks, so those days keep d's weekday.
  return {d, before(1), before(7), before(35), before(364)};
}

QString TdmBranchSalesComp::DayText(xb::Date d) {
  // A Julian day number divided by 7 leaves 0 on a Monday.
  static const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Month() is taken as 1..12, so January reads kMonths[0].
  return QStringLiteral("%1, %2 %3, %4")
      .arg(QLatin1String(kWeekdays[d.jdn % 7]), QLatin1String(kMonths[d.Month() - 1]))
      .arg(d.Day())
      .arg(d.Year());
}

void TdmBranchSalesComp::CollectDataExecute(const CollectionRun& run) {
  FrameParameters params;
  params.salesFields = sales_.list;
  params.progressParts = ProgressParts::PerWalk;
  params.trimBranchName = false;
  const std::array<xb::Date, kDays> days = ComparisonDays(run.periods.first.start);
  std::vector<Walk> walks;
  // Walk n is days[n], the same order CheckRead relies on when it uses the walk index as the
  // column.
  for (xb::Date d : days) walks.push_back(Walk::Day(d));
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, walks);
  for (int n = 0; n < kDays; ++n) {
    // Quoted, so that the template reads each as a text.
    QString text = DayText(days[static_cast<size_t>(n)]);
    Report.SetVariableExpression(QStringLiteral("D%1").arg(n + 1), QLatin1Char('\'') + text + QLatin1Char('\''));
  }
}

class TdmBranchSalesComp::BranchWork : public BranchWorkOf<TdmBranchSalesComp> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void CheckRead(const RowView& check, MonthTables& month) override {
    // The walk index follows the order of walks given to Run, so index 2 is the day a week before
    // the report date.
    const size_t day = static_cast<size_t>(month.walk.index);
    ++rec_.Trans[day];
    rec_.Net[day] += check[module_.sales_.total];
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, rec_); }

 private:
  TBranchSales rec_;
};

std::unique_ptr<FrameModule> TdmBranchSalesComp::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmBranchSalesComp::WriteBranch(const Branch& branch, const TBranchSales& rec) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  for (size_t n = 0; n < kDays; ++n) {
    // Trans holds integer counts but is written to a Float field.
    trans_[n]->SetAsFloat(rec.Trans[n]);
    net_[n]->SetAsFloat(rec.Net[n]);
  }
  tblData.Post();
}

std::unique_ptr<TdmReport> MakeBranchSalesComp(ReportContext& ctx) { return std::make_unique<TdmBranchSalesComp>(ctx); }

}  // namespace orv::reports
