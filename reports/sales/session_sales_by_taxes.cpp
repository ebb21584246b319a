/*
 * Builds one row per branch and session of the report period with guests, totals, taxes and the
 * tax amounts split by tax number. Each BranchWork gathers its branch's sessions in its own map
 * while the frame feeds it checks along with the month's TAX detail table. BranchFinished merges
 * that map into the module's sessions_ through AddSessions, and WriteRows posts the rows only
 * after the frame has finished. sessions_ is cleared at the start of a collection and on release,
 * so one run never adds into another's rows.
 */
#include "reports/sales/session_sales_by_taxes_internal.h"

#include "data/field.h"
#include "data/xb_date.h"
#include "reports/core/run_warnings.h"
#include "xbase/names.h"

namespace orv::reports {

namespace {
// The position of the TAX table in params.detailTables, which is the only detail table pushed
// there.
constexpr int kTaxTable = 0;  // the one detail table, TAXmmyy
}

TdmSalesbytaxes::TdmSalesbytaxes(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNSessionSalesByTaxes)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  sessionNo_ = &tblData.AddField(QStringLiteral("SessionNo"), FieldType::Int32);
  sessionDate_ = &tblData.AddField(QStringLiteral("SessionDate"), FieldType::Date);
  for (int n = 1; n <= kTaxNumbers; ++n) {
    data::Field& f = tblData.AddField(QStringLiteral("Tax%1").arg(n), FieldType::Float);
    f.SetDisplayFormat(money);
    taxColumns_[static_cast<size_t>(n - 1)] = &f;
  }
  cust_ = &tblData.AddField(QStringLiteral("Cust"), FieldType::Int32);
  totals_ = &tblData.AddField(QStringLiteral("Totals"), FieldType::Float);
  taxes_ = &tblData.AddField(QStringLiteral("Taxes"), FieldType::Float);
  totals_->SetDisplayFormat(money);
  taxes_->SetDisplayFormat(money);
  LoadTemplate();
}

void TdmSalesbytaxes::CollectDataExecute(const CollectionRun& run) {
  sessions_.clear();
  FrameParameters params;
  params.salesFields = sales_.list;
  // A month without its tax table still reports its sales (with a warning).
  params.detailTables.push_back({"TAX", taxFields_.list, DetailTableSpec::Access::Indexed, true});
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
  WriteRows();
  // Rows were posted in map order (branch number, then session); this index puts CoID first.
  tblData.SetIndexFieldNames(QStringLiteral("CoID; BranchID; SessionNo"));
  Report.SetOutlineVisible(options().ShowDetails);
}

void TdmSalesbytaxes::ReleaseCollection() noexcept {
  sessions_.clear();
}

// One branch's sessions, kept apart until they join the run's.
class TdmSalesbytaxes::BranchWork : public BranchWorkOf<TdmSalesbytaxes> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void MonthStarted(MonthTables& month) override {
    // The month comes before the two-digit year; March 2024 gives TAX0324.
    const std::string name = MonthTableName("TAX", month.year, month.month);
    // Kept so the warnings in CheckRead can name this month's table.
    taxFile_ = xb::ResolveInFolder(month.branch.folder, name);
    // An unreadable table is already reported by the frame; a missing one is reported here.
    if (!month.HasDetail(kTaxTable) && !xb::FileExistsInFolder(month.branch.folder, name))
      warnings_.TableMissing(month.branch.EST_NO, month.branch.EST_NAME, taxFile_);
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const Branch& branch = month.branch;
    // Keyed on (branch number, session number), so a session whose checks fall in two months still
    // has one row; only the first check read sets its company, name and date.
    auto [it, added] = sessions_.try_emplace({branch.EST_NO, check[sales_.session]});
    SessionRow& row = it->second;
    if (added) {
      row.coId = branch.CEN_NO;
      row.branchName = branch.EST_NAME;
      row.date = check[sales_.date];
    }
    // Every check adds its guests, total and taxes even without a tax table, so Totals and Taxes
    // can be non-zero while Tax1 to Tax10 stay 0.
    row.cust += check[sales_.people];
    row.totals += check[sales_.total];
    row.taxes += check[sales_.taxes];
    if (!month.HasDetail(kTaxTable)) return;
    DetailTable& taxes = month.Detail(kTaxTable);
    // Tax lines are found through the index by the check's bill number.
    for (uint32_t recno : taxes.RowsOf(check[sales_.billNo])) {
      const RowView line = taxes.Row(recno);
      const int32_t taxNo = line[taxFields_.taxNo];
      // A line with TAX_NO 0 or 11 adds to no column, so Tax1 to Tax10 can sum to less than the
      // session's Taxes.
      if (taxNo < 1 || taxNo > kTaxNumbers) {
        warnings_.NumberOutOfRange(branch.EST_NO, branch.EST_NAME, taxFile_, "TAX_NO", taxNo, 1, kTaxNumbers);
        continue;
      }
      row.tax[static_cast<size_t>(taxNo - 1)] += line[taxFields_.amount];
    }
  }

  // Merging only at the end of a branch keeps its partial sessions out of sessions_ while the
  // branch is being read.
  void BranchFinished(const Branch&) override { module_.AddSessions(sessions_); }

 private:
  const SalesFields& sales_ = module_.sales_;
  const TaxFields& taxFields_ = module_.taxFields_;
  std::filesystem::path taxFile_;  // of the month being read
  Sessions sessions_;
};

std::unique_ptr<FrameModule> TdmSalesbytaxes::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmSalesbytaxes::AddSessions(const Sessions& branch) {
  // A branch listed twice adds into the sessions of its first reading.
  for (const auto& [key, from] : branch) {
    // A new key copies the whole row, including the first reading's company, name and date; an
    // existing key keeps those and adds only the figures.
    auto [it, added] = sessions_.try_emplace(key, from);
    if (added) continue;
    SessionRow& row = it->second;
    for (size_t n = 0; n < row.tax.size(); ++n) row.tax[n] += from.tax[n];
    row.cust += from.cust;
    row.totals += from.totals;
    row.taxes += from.taxes;
  }
}

void TdmSalesbytaxes::WriteRows() {
  for (const auto& [key, row] : sessions_) {
    AppendBranchRow(row.coId, key.first, row.branchName);
    sessionNo_->SetAsInteger(key.second);
    // SessionDate stays empty when the session's first check had no date.
    if (row.date) sessionDate_->SetAsDate(data::ToQDate(*row.date));
    for (size_t n = 0; n < row.tax.size(); ++n) taxColumns_[n]->SetAsFloat(row.tax[n]);
    cust_->SetAsInteger(row.cust);
    totals_->SetAsFloat(row.totals);
    taxes_->SetAsFloat(row.taxes);
    tblData.Post();
  }
}

std::unique_ptr<TdmReport> MakeSalesbytaxes(ReportContext& ctx) { return std::make_unique<TdmSalesbytaxes>(ctx); }

}  // namespace orv::reports
