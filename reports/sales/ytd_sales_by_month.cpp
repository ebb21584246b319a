/*
 * Fills one row per branch with twelve months of checks, guests, sales and taxes, and a Totals
 * table of twelve rows that sum them over all branches. CollectDataExecute walks January to
 * December of the period start's year with no session range and with pay types 4 and 5 left out.
 * Each BranchWork adds a check into the slot of the month being read, and BranchFinished writes
 * the branch's row through WriteBranch, which also adds the year into all_. WriteTotals runs after
 * the frame, once all_ holds every branch.
 */
#include "reports/sales/ytd_sales_by_month_internal.h"

#include <QLocale>

#include "data/field.h"

namespace orv::reports {

TdmYTDSalesByMonth::TdmYTDSalesByMonth(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNYTDSalesByMonth)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  for (int m = 1; m <= 12; ++m) {
    MonthColumns& c = columns_[static_cast<size_t>(m - 1)];
    c.trans = &tblData.AddField(QStringLiteral("Trans%1").arg(m), FieldType::Int32);
    c.cust = &tblData.AddField(QStringLiteral("Cust%1").arg(m), FieldType::Int32);
    c.sales = &tblData.AddField(QStringLiteral("Sales%1").arg(m), FieldType::Float);
    c.taxes = &tblData.AddField(QStringLiteral("Taxes%1").arg(m), FieldType::Float);
    c.sales->SetDisplayFormat(money);
    c.taxes->SetDisplayFormat(money);
  }
  totMonth_ = &tblTotals.AddField(QStringLiteral("Month"), FieldType::Int32);
  totName_ = &tblTotals.AddField(QStringLiteral("MonthName"), FieldType::String, 3);
  totTrans_ = &tblTotals.AddField(QStringLiteral("Trans"), FieldType::Int32);
  totCust_ = &tblTotals.AddField(QStringLiteral("Cust"), FieldType::Int32);
  totSales_ = &tblTotals.AddField(QStringLiteral("Sales"), FieldType::Float);
  totTaxes_ = &tblTotals.AddField(QStringLiteral("Taxes"), FieldType::Float);
  totSales_->SetDisplayFormat(money);
  totTaxes_->SetDisplayFormat(money);
  LoadTemplate();
}

void TdmYTDSalesByMonth::CollectDataExecute(const CollectionRun& run) {
  FrameParameters params;
  params.salesFields = sales_.list;
  params.sales.payTypesOut = {4, 5};  // pay type 0 counts here
  params.trimBranchName = false;
  // Reset before the frame runs so a second run does not add onto the first run's totals.
  all_ = {};
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  Walk year = Walk::Over(run.periods.first);
  // No session range, so every check of each walked month counts.
  year.sessions = SessionRule::None;
  year.months = MonthsWalked::YearOfPeriodStart;
  frame.Run(*this, {year});
  WriteTotals();
  Report.SetOutlineVisible(options().ShowDetails);
}

class TdmYTDSalesByMonth::BranchWork : public BranchWorkOf<TdmYTDSalesByMonth> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void CheckRead(const RowView& check, MonthTables& month) override {
    const SalesFields& s = module_.sales_;
    // The frame walks months 1 to 12 only.
    MonthFigures& f = year_[static_cast<size_t>(month.month - 1)];
    // Each check read counts as one transaction.
    ++f.trans;
    f.cust += check[s.people];
    f.sales += check[s.total];
    f.taxes += check[s.taxes];
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, year_); }

 private:
  Year year_{};
};

std::unique_ptr<FrameModule> TdmYTDSalesByMonth::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmYTDSalesByMonth::WriteBranch(const Branch& branch, const Year& year) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  for (size_t m = 0; m < 12; ++m) {
    const MonthFigures& f = year[m];
    const MonthColumns& c = columns_[m];
    c.trans->SetAsInteger(f.trans);
    c.cust->SetAsInteger(f.cust);
    c.sales->SetAsFloat(f.sales);
    c.taxes->SetAsFloat(f.taxes);
    // all_ grows as each branch is written and covers every branch only after the frame ends,
    // which is why WriteTotals comes after frame.Run.
    MonthFigures& a = all_[m];
    a.trans += f.trans;
    a.cust += f.cust;
    a.sales += f.sales;
    a.taxes += f.taxes;
  }
  tblData.Post();
}

void TdmYTDSalesByMonth::WriteTotals() {
  // A fixed English locale gives three-letter names such as "Jan" whatever the system locale,
  // which fits the 3-character MonthName field.
  const QLocale english(QLocale::English);
  for (int m = 1; m <= 12; ++m) {
    const MonthFigures& a = all_[static_cast<size_t>(m - 1)];
    tblTotals.Append();
    totMonth_->SetAsInteger(m);
    totName_->SetAsString(english.monthName(m, QLocale::ShortFormat));
    totTrans_->SetAsInteger(a.trans);
    totCust_->SetAsInteger(a.cust);
    totSales_->SetAsFloat(a.sales);
    totTaxes_->SetAsFloat(a.taxes);
    tblTotals.Post();
  }
}

std::unique_ptr<TdmReport> MakeYTDSalesByMonth(ReportContext& ctx) { return std::make_unique<TdmYTDSalesByMonth>(ctx); }

}  // namespace orv::reports
