/*
 * Builds the revenue centre summary: under each branch, one detail row per revenue centre listed
 * in its REVCENT.DBF, and per centre number a totals row over all branches. For each branch a
 * BranchWork makes one slot per list row and adds each check to the slot of its REV_CENTER. When
 * the branch is finished it hands the slots to WriteBranch, which appends the branch row and the
 * allowed detail rows and adds their figures into totals_. AppendTotals writes totals_ once the
 * walk is done.
 */
#include "reports/sales/rev_cent_summary_internal.h"

#include "data/field.h"
#include "reports/core/fixed_table.h"
#include "reports/core/run_warnings.h"

namespace orv::reports {

namespace {

// kRevCent is the position of REVCENT.DBF in params.listTables below.
enum ListTables { kRevCent };

}  // namespace

TdmRevCentSummary::TdmRevCentSummary(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNRevenueCenters)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  subBranchId_ = &tblSubData.FieldByName(QStringLiteral("BranchID"));
  rcNo_ = &tblSubData.AddField(QStringLiteral("RCNo"), FieldType::Int32);
  rcName_ = &tblSubData.AddField(QStringLiteral("RCName"), FieldType::String, 15);
  qty_ = &tblSubData.AddField(QStringLiteral("Qty"), FieldType::Int32);
  cust_ = &tblSubData.AddField(QStringLiteral("Cust"), FieldType::Int32);
  subSales_ = &tblSubData.AddField(QStringLiteral("Sales"), FieldType::Float);
  subTaxes_ = &tblSubData.AddField(QStringLiteral("Taxes"), FieldType::Float);
  for (data::Field* f : {subSales_, subTaxes_}) f->SetDisplayFormat(money);

  totRcNo_ = &tblTotals.AddField(QStringLiteral("RCNo"), FieldType::Int32);
  // Beside the number, the name the first branch gives it, for the reader.
  totName_ = &tblTotals.AddField(QStringLiteral("RCName"), FieldType::String, 15);
  sumQty_ = &tblTotals.AddField(QStringLiteral("SumQty"), FieldType::Float);
  sumCust_ = &tblTotals.AddField(QStringLiteral("SumCust"), FieldType::Float);
  sumSales_ = &tblTotals.AddField(QStringLiteral("SumSales"), FieldType::Float);
  sumTaxes_ = &tblTotals.AddField(QStringLiteral("SumTaxes"), FieldType::Float);
  for (data::Field* f : {sumSales_, sumTaxes_}) f->SetDisplayFormat(money);
  LoadTemplate();
}

void TdmRevCentSummary::CollectDataExecute(const CollectionRun& run) {
  // Both are cleared, so a new run starts with no rows marked written and no sums.
  written_.clear();
  totals_.clear();
  FrameParameters params;
  // No revenue-centre choice is offered, but a user still sees only the centres allowed.
  params.sales.revenueCentres = RevenueCentres::RightsOnly;
  params.salesFields = sales_.list;
  params.listTables = {{"REVCENT.DBF", revCent_.list}};
  params.trimBranchName = false;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
  AppendTotals();
}

class TdmRevCentSummary::BranchWork : public BranchWorkOf<TdmRevCentSummary> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void BranchStarted(const Branch& branch) override {
    // A missing list leaves no slot.
    const ListTable& list = branch.List(kRevCent);
    // Slot n - 1 is centre n, named from row n - 1 of the list.
    slots_.assign(static_cast<size_t>(list.size()), {});
    for (int n = 0; n < list.size(); ++n) slots_[static_cast<size_t>(n)].RCName = list.Row(n)[module_.revCent_.name];
    // A branch whose folder was not found gets no warning here.
    if (slots_.empty() && branch.folderFound)
      warnings_.Branch(branch.EST_NO, branch.EST_NAME,
                       QStringLiteral("no revenue centre is listed (REVCENT.DBF is missing, unreadable or empty); "
                                      "its checks are counted in no revenue centre"));
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    if (slots_.empty()) return;  // the branch's warning says why
    const SalesFields& s = module_.sales_;
    const int32_t rc = check[s.revCenter];
    // REV_CENTER must be 1 .. the number of listed centres; otherwise the check is skipped.
    if (!InFixedTable(warnings_, month.branch, MonthFile(month, "SLS"), "REV_CENTER", rc, 1,
                      static_cast<int64_t>(slots_.size())))
      return;
    TDataRec& slot = slots_[static_cast<size_t>(rc - 1)];
    ++slot.Qty;
    // Cust sums PEOPLE_NO, while Qty counts the checks.
    slot.Cust += check[s.peopleNo];
    slot.Sales += check[s.total];
    slot.Taxes += check[s.taxes];
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, slots_); }

 private:
  std::vector<TDataRec> slots_;  // the branch's revenue centres; none when its list is missing
};

std::unique_ptr<FrameModule> TdmRevCentSummary::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmRevCentSummary::WriteBranch(const Branch& branch, const std::vector<TDataRec>& centres) {
  // The branch row comes first and stays as appended.
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  // The branch row is posted even when the branch has no centres.
  tblData.Post();
  for (size_t i = 0; i < centres.size(); ++i) {
    const int32_t rcNo = static_cast<int32_t>(i + 1);
    if (!options().RevCenterAllowed(rcNo)) continue;  // not even its name for a user without the right
    // A branch listed twice keeps the detail rows of its first reading.
    if (!written_.emplace(branch.EST_NO, rcNo).second) continue;
    const TDataRec& s = centres[i];
    tblSubData.Append();
    subBranchId_->SetAsInteger(branch.EST_NO);
    rcNo_->SetAsInteger(rcNo);
    rcName_->SetAsString(s.RCName);
    qty_->SetAsInteger(s.Qty);
    cust_->SetAsInteger(s.Cust);
    subSales_->SetAsFloat(s.Sales);
    subTaxes_->SetAsFloat(s.Taxes);
    tblSubData.Post();
    // totals_ is an ordered map, so AppendTotals writes the totals in ascending number. The name
    // kept is the first non-empty one met.
    Sums& t = totals_[rcNo];
    if (t.name.isEmpty()) t.name = s.RCName;
    t.qty += s.Qty;
    t.cust += s.Cust;
    t.sales += s.Sales;
    t.taxes += s.Taxes;
  }
}

void TdmRevCentSummary::AppendTotals() {
  // Keyed by number alone: revenue centre 2 of every branch adds up, whatever its name.
  for (const auto& [rcNo, t] : totals_) {
    tblTotals.Append();
    totRcNo_->SetAsInteger(rcNo);
    totName_->SetAsString(t.name);
    sumQty_->SetAsFloat(t.qty);
    sumCust_->SetAsFloat(t.cust);
    sumSales_->SetAsFloat(t.sales);
    sumTaxes_->SetAsFloat(t.taxes);
    tblTotals.Post();
  }
  tblTotals.SetIndexFieldNames(QStringLiteral("RCNo"));
}

void TdmRevCentSummary::LinkDetails() {
  TdmReport::LinkDetails();
  tblSubData.SetIndexFieldNames(QStringLiteral("BranchID;RCNo"));
}

std::unique_ptr<TdmReport> MakeRevCentSummary(ReportContext& ctx) { return std::make_unique<TdmRevCentSummary>(ctx); }

}  // namespace orv::reports
