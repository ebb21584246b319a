/*
 * Builds the sales by group type report: per branch, a row with its tax totals Tax1 .. TaxN, and
 * under it one detail row per group type with the quantity, gross and net of the items sold; per
 * group-type number, a totals row over all branches. A branch's PAGETYPE.DBF names its group
 * types, and its PAGES.DBF gives each menu group's PAGE_TYPE. An item's REF_NO picks its menu
 * group, whose type picks the slot. A BranchWork collects per branch, WriteBranch appends the rows
 * and adds them into totals_, and AppendTotals writes the totals after the walk.
 */
#include "reports/sales/sales_by_group_type_internal.h"

#include "data/field.h"
#include "reports/core/fixed_table.h"
#include "reports/core/run_warnings.h"
#include "xbase/names.h"

namespace orv::reports {

namespace {

// These are the positions of the tables in params.listTables and params.detailTables below, so
// their order must match.
enum ListTables { kPageTypes, kPages };
enum DetailTables { kLines, kTaxTable };

}  // namespace

TdmSalesByGroupType::TdmSalesByGroupType(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNSalesByGroupType)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  // Tax field i holds TAX_NO i + 1.
  for (int i = 0; i < kTaxes; ++i) {
    taxFields_[static_cast<size_t>(i)] = &tblData.AddField(QStringLiteral("Tax%1").arg(i + 1), FieldType::Float);
    taxFields_[static_cast<size_t>(i)]->SetDisplayFormat(money);
  }
  subBranchId_ = &tblSubData.FieldByName(QStringLiteral("BranchID"));
  gtNo_ = &tblSubData.AddField(QStringLiteral("GTNo"), FieldType::Int32);
  gtName_ = &tblSubData.AddField(QStringLiteral("GTName"), FieldType::String, 25);
  qty_ = &tblSubData.AddField(QStringLiteral("Qty"), FieldType::Float);
  gross_ = &tblSubData.AddField(QStringLiteral("Gross"), FieldType::Float);
  net_ = &tblSubData.AddField(QStringLiteral("Net"), FieldType::Float);
  for (data::Field* f : {qty_, gross_, net_}) f->SetDisplayFormat(money);

  totGtNo_ = &tblTotals.AddField(QStringLiteral("GTNo"), FieldType::Int32);
  // Beside the number, the name the first branch gives it, for the reader.
  totName_ = &tblTotals.AddField(QStringLiteral("GTName"), FieldType::String, 25);
  sumQty_ = &tblTotals.AddField(QStringLiteral("SumQty"), FieldType::Float);
  sumGross_ = &tblTotals.AddField(QStringLiteral("SumGross"), FieldType::Float);
  sumNet_ = &tblTotals.AddField(QStringLiteral("SumNet"), FieldType::Float);
  for (data::Field* f : {sumQty_, sumGross_, sumNet_}) f->SetDisplayFormat(money);
  LoadTemplate();
}

void TdmSalesByGroupType::CollectDataExecute(const CollectionRun& run) {
  written_.clear();
  totals_.clear();
  FrameParameters params;
  // With zero checks, house-account checks are read too: their items count, their taxes not.
  params.sales.payTypesOutWithZeroChecks = std::vector<int64_t>{5, 0};
  params.salesFields = sales_.list;
  params.detailTables = {{"SDET", lines_.list}, {"TAX", taxes_.list}};
  params.listTables = {{"PAGETYPE.DBF", pageTypes_.list}, {"PAGES.DBF", pages_.list}};
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
  AppendTotals();
}

// One branch's taxes and group types, with the classification its lists give, kept apart until
// its rows are written.
class TdmSalesByGroupType::BranchWork : public BranchWorkOf<TdmSalesByGroupType> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void BranchStarted(const Branch& branch) override {
    // Taxes are reset for each branch, so the previous branch's sums do not carry over.
    tax_ = {};
    // Missing lists leave no group type and no classification: nothing of the previous branch
    // carries over.
    groupTypes_.clear();
    const ListTable& types = branch.List(kPageTypes);
    for (int k = 0; k < types.size(); ++k) {
      const QString desc = types.Row(k)[pageTypes_.desc].trimmed();
      // Group types are numbered by their place among the non-blank rows, so a blank row takes no
      // number.
      if (desc.isEmpty()) continue;  // a blank row is no group type
      // At most kGroupTypes types are kept; the first row past them gives a warning and ends the
      // read.
      if (static_cast<int>(groupTypes_.size()) == kGroupTypes) {
        warnings_.Branch(branch.EST_NO, branch.EST_NAME,
                          QStringLiteral("PAGETYPE.DBF names more than %1 group types; the further ones were left out")
                              .arg(kGroupTypes));
        break;
      }
      groupTypes_.push_back({desc});
    }
    pageType_.clear();
    const ListTable& pages = branch.List(kPages);
    // pageType_[n] is the PAGE_TYPE of row n, that is of menu group n + 1; rows past kMenuGroups
    // are dropped.
    for (int n = 0; n < pages.size() && n < kMenuGroups; ++n) pageType_.push_back(pages.Row(n)[pages_.pageType]);
    // A branch whose folder was not found gets no warning here. The file named is PAGETYPE.DBF
    // when it gave no type, and PAGES.DBF otherwise.
    if (branch.folderFound && (groupTypes_.empty() || pageType_.empty()))
      warnings_.Branch(branch.EST_NO, branch.EST_NAME,
                        QStringLiteral("%1 is missing, unreadable or empty; its items are counted in no group type")
                            .arg(QLatin1String(groupTypes_.empty() ? "PAGETYPE.DBF" : "PAGES.DBF")));
    if (pages.size() > kMenuGroups)
      warnings_.Branch(
          branch.EST_NO, branch.EST_NAME,
          QStringLiteral("PAGES.DBF holds more than %1 menu groups; the further ones were left out").arg(kMenuGroups));
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const int64_t billNo = check[sales_.billNo];
    // Without group types or menu groups the branch's warning says why its items count nowhere.
    if (!groupTypes_.empty() && !pageType_.empty()) AddLines(billNo, month);
    if (check[sales_.payType] != 4) AddTaxes(billNo, month);  // a house account's taxes are not the branch's
  }

  void AddLines(int64_t billNo, MonthTables& month) {
    DetailTable& lines = month.Detail(kLines);
    for (uint32_t recno : lines.RowsOf(billNo)) {
      const RowView line = lines.Row(recno);
      const int32_t refNo = line[lines_.refNo];
      // Items 1 .. 30 are menu group 1, 31 .. 60 group 2, ...
      const int64_t group = refNo >= 1 ? (refNo - 1) / kItemsPerGroup + 1 : 0;
      // The group must be 1 .. the number of PAGES rows read, and its type 1 .. the number of
      // group types; a line that fails either check is skipped.
      if (!InFixedTable(warnings_, month.branch, MonthFile(month, "SDET"), "REF_NO menu group", group, 1,
                        static_cast<int64_t>(pageType_.size())))
        continue;
      const int32_t type = pageType_[static_cast<size_t>(group - 1)];
      // PAGE_TYPE comes from the branch's PAGES.DBF, so that file, not the month's SDET, is the
      // one named.
      if (!InFixedTable(warnings_, month.branch, [&month] { return xb::ResolveInFolder(month.branch.folder, "PAGES.DBF"); }, "PAGE_TYPE",
                        type, 1, static_cast<int64_t>(groupTypes_.size())))
        continue;
      TSubData& slot = groupTypes_[static_cast<size_t>(type - 1)];
      const double qty = line[lines_.quanty];
      slot.Qty += qty;
      // Gross and net are quantity times price: qty 2 at a raw price of 5.00 and a paid price of
      // 4.50 adds 10.00 gross and 9.00 net.
      slot.Gross += qty * line[lines_.rawPrice];
      slot.Net += qty * line[lines_.pricePaid];
    }
  }

  void AddTaxes(int64_t billNo, MonthTables& month) {
    DetailTable& taxes = month.Detail(kTaxTable);
    for (uint32_t recno : taxes.RowsOf(billNo)) {
      const RowView tax = taxes.Row(recno);
      const int32_t taxNo = tax[taxes_.taxNo];
      // TAX_NO n adds its amount to tax_[n - 1]; numbers outside 1 .. kTaxes are skipped.
      if (InFixedTable(warnings_, month.branch, MonthFile(month, "TAX"), "TAX_NO", taxNo, 1, kTaxes))
        tax_[static_cast<size_t>(taxNo - 1)] += tax[taxes_.taxAmt];
    }
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, tax_, groupTypes_); }

 private:
  const SalesFields& sales_ = module_.sales_;
  const LineFields& lines_ = module_.lines_;
  const TaxFields& taxes_ = module_.taxes_;
  const PageTypeFields& pageTypes_ = module_.pageTypes_;
  const PageFields& pages_ = module_.pages_;
  Taxes tax_{};
  std::vector<TSubData> groupTypes_;  // none when its list is missing
  std::vector<int32_t> pageType_;     // group type of menu group n + 1; none when PAGES is missing
};

std::unique_ptr<FrameModule> TdmSalesByGroupType::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmSalesByGroupType::WriteBranch(const Branch& branch, const Taxes& tax, const std::vector<TSubData>& groupTypes) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  // Every tax field is written, and it stays zero when the branch had no tax of that number.
  for (size_t i = 0; i < kTaxes; ++i) taxFields_[i]->SetAsFloat(tax[i]);
  tblData.Post();
  for (size_t k = 0; k < groupTypes.size(); ++k) {
    const int32_t gtNo = static_cast<int32_t>(k + 1);
    // A branch listed twice keeps the detail rows of its first reading.
    if (!written_.emplace(branch.EST_NO, gtNo).second) continue;
    const TSubData& s = groupTypes[k];
    tblSubData.Append();
    subBranchId_->SetAsInteger(branch.EST_NO);
    gtNo_->SetAsInteger(gtNo);
    gtName_->SetAsString(s.GTName);
    qty_->SetAsFloat(s.Qty);
    gross_->SetAsFloat(s.Gross);
    net_->SetAsFloat(s.Net);
    tblSubData.Post();
    Sums& t = totals_[gtNo];
    // The first non-empty name for a number names the total.
    if (t.name.isEmpty()) t.name = s.GTName;
    t.qty += s.Qty;
    t.gross += s.Gross;
    t.net += s.Net;
  }
}

void TdmSalesByGroupType::AppendTotals() {
  // Every group type that any branch has gets its row, not only the last branch's.
  for (const auto& [gtNo, t] : totals_) {
    tblTotals.Append();
    totGtNo_->SetAsInteger(gtNo);
    totName_->SetAsString(t.name);
    sumQty_->SetAsFloat(t.qty);
    sumGross_->SetAsFloat(t.gross);
    sumNet_->SetAsFloat(t.net);
    tblTotals.Post();
  }
  // totals_ is ordered by number, so the rows come in ascending GTNo.
  tblTotals.SetIndexFieldNames(QStringLiteral("GTNo"));
}

void TdmSalesByGroupType::LinkDetails() {
  TdmReport::LinkDetails();
  tblSubData.SetIndexFieldNames(QStringLiteral("BranchID;GTNo"));
}

std::unique_ptr<TdmReport> MakeSalesByGroupType(ReportContext& ctx) { return std::make_unique<TdmSalesByGroupType>(ctx); }

}  // namespace orv::reports
