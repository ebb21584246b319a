/*
 * Reads the ten band limits from the limits table, then counts each branch's checks of the report
 * period into eleven bands of check total. CollectDataExecute stores the limits in limits_ and
 * passes them to the template before the frame runs, because each BranchWork's CheckRead tests its
 * check against limits_. A BranchWork keeps its branch's counts until BranchFinished, which writes
 * one row through WriteBranch. InBand holds the band rule, and ReadBandLimits turns a missing or
 * unreadable table into zero limits plus a run warning rather than failing the run.
 */
#include "reports/sales/sales_by_values_internal.h"

#include <cmath>

#include "data/field.h"
#include "reports/core/report_context.h"
#include "reports/core/run_warnings.h"
#include "store/branch_folder.h"
#include "store/dm_zr.h"
#include "xbase/error.h"
#include "xbase/names.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace orv::reports {

namespace {

constexpr const char* kLimitsTable = "SVALS.DBF";

// Stops at the first pair that does not rise, so one call gives at most one warning; e.g. limits
// 10, 20, 15 warn that limit 2 is 20 and limit 3 is 15.
void WarnIfNotRising(const BandLimits& limits, RunWarnings& warnings) {
  for (size_t n = 1; n < limits.size(); ++n)
    if (limits[n] <= limits[n - 1]) {
      warnings.General(QStringLiteral("The sales value limits do not rise (limit %1 is %2, limit %3 is %4): a check "
                                      "may be counted in no band or in two")
                           .arg(n)
                           .arg(limits[n - 1])
                           .arg(n + 1)
                           .arg(limits[n]));
      return;
    }
}

}  // namespace

BandLimits ReadBandLimits(const fs::path& folder, const xb::Options& options, RunWarnings& warnings) {
  // Value-initialized, so a record number without a live record leaves its limit at 0.
  BandLimits limits{};
  const fs::path file = xb::ResolveInFolder(folder, kLimitsTable);
  const QString fileText = QString::fromStdString(file.string());
  if (!xb::FileExistsInFolder(folder, kLimitsTable)) {
    warnings.General(QStringLiteral("The sales value limits %1 are missing: every limit is 0").arg(fileText));
    return limits;
  }
  try {
    auto table = xb::Table::Open(file, xb::OpenMode::ReadOnly, options);
    const int val = table->FieldIndex("VAL");
    // Thrown as XBaseError so the catch below turns a table without VAL into the same zero limits
    // and warning as an unreadable table.
    if (val < 0) throw xb::XBaseError(kLimitsTable + std::string(" has no field VAL"));
    const xb::FieldDef& def = table->fields()[static_cast<size_t>(val)];
    const uint32_t records = table->RecordCount();
    uint32_t pastTenth = 0;
    // Record numbers start at 1, so record n fills limits[n - 1], that is Vn.
    table->ForEachRecord(1, records, [&](uint32_t recno, const uint8_t* rec) {
      // A deleted record is skipped but still uses up its number; with record 3 deleted, V3 stays
      // 0 and record 4 still gives V4.
      if (rec[0] == '*') return;
      // Records past the tenth are only counted, for the warning below.
      if (recno > limits.size()) ++pastTenth;
      else limits[recno - 1] = xb::GetInteger(rec, def).value_or(0);
    });
    if (pastTenth > 0)
      warnings.General(QStringLiteral("%1 holds %2 live records past the tenth; only records 1 to 10 are limits")
                           .arg(fileText)
                           .arg(pastTenth));
  } catch (const xb::XBaseError& e) {
    warnings.General(QStringLiteral("The sales value limits %1 cannot be read (%2): every limit is 0")
                         .arg(fileText, QString::fromUtf8(e.what())));
    // Fresh zeros rather than `limits`, since records read before the failure may already have
    // filled some slots.
    return BandLimits{};
  }
  // Only reached after a successful read, so the ten zeros of a missing or unreadable table bring
  // no second warning about limits that do not rise.
  WarnIfNotRising(limits, warnings);
  return limits;
}

// Compares in cents against limits scaled from whole units; with V1 = 10 and V2 = 20, a check of
// 15.00 (1500 cents) fails band 1 (1500 <= 1000 is false) and passes band 2 (1500 > 1000 and 1500
// <= 2000).
bool InBand(int64_t totalCents, int band, const BandLimits& limits) {
  auto limit = [&](int n) { return limits[static_cast<size_t>(n - 1)] * 100; };
  if (band == 1) return totalCents <= limit(1);
  // The top band has only a lower limit, V10.
  if (band == kValueBands) return totalCents > limit(kValueBands - 1);
  return totalCents > limit(band - 1) && totalCents <= limit(band);
}

TdmSalesByVal::TdmSalesByVal(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNSalesSummaryByValues)) {
  using data::FieldType;
  for (int n = 1; n <= kValueBands; ++n)
    countFields_[static_cast<size_t>(n - 1)] = &tblData.AddField(QStringLiteral("Count%1").arg(n), FieldType::Int32);
  // The detail rows of branch sales, for templates that show them; this report writes none.
  tblSubData.AddField(QStringLiteral("BillNo"), FieldType::Int32);
  tblSubData.AddField(QStringLiteral("SaleDate"), FieldType::Date);
  tblSubData.AddField(QStringLiteral("Phone"), FieldType::String, 17);
  tblSubData.AddField(QStringLiteral("CustName"), FieldType::String, 22);
  tblSubData.AddField(QStringLiteral("OrdTotal"), FieldType::Float);
  tblSubData.AddField(QStringLiteral("OrdTaxes"), FieldType::Float);
  tblSubData.AddField(QStringLiteral("SendTime"), FieldType::String, 8);
  LoadTemplate();
}

void TdmSalesByVal::CollectDataExecute(const CollectionRun& run) {
  // Read again on every run and before frame.Run, because CheckRead tests each check against
  // limits_.
  limits_ = ReadBandLimits(store::FolderOf(ctx_.dm.dbZR), ctx_.dm.session.options(), run.warnings);
  // The template heads its columns with the limits: "V1" .. "V10".
  for (size_t n = 0; n < limits_.size(); ++n)
    Report.SetVariable(QStringLiteral("V%1").arg(n + 1), QVariant::fromValue(static_cast<qlonglong>(limits_[n])));
  FrameParameters params;
  params.salesFields = sales_.list;
  params.trimBranchName = false;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
  Report.SetOutlineVisible(options().ShowDetails);
}

class TdmSalesByVal::BranchWork : public BranchWorkOf<TdmSalesByVal> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void CheckRead(const RowView& check, MonthTables&) override {
    // Rounded to whole cents, so a total stored as 9.99999 counts as 1000 cents and falls in band
    // 1 under V1 = 10 instead of band 2.
    const int64_t cents = std::llround(check[module_.sales_.total] * 100);
    // Every band is tested instead of stopping at the first match; with limits that do not rise, a
    // check can be counted twice or not at all.
    for (int n = 1; n <= kValueBands; ++n)
      if (InBand(cents, n, module_.limits_)) ++counts_[static_cast<size_t>(n - 1)];
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, counts_); }

 private:
  // Starts at zero for each BranchWork, so one branch's counts never carry into the next branch.
  Counts counts_{};
};

std::unique_ptr<FrameModule> TdmSalesByVal::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmSalesByVal::WriteBranch(const Branch& branch, const Counts& counts) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  // countFields_ and counts are in the same band order, Count1 for band 1.
  for (size_t n = 0; n < counts.size(); ++n) countFields_[n]->SetAsInteger(counts[n]);
  tblData.Post();
}

std::unique_ptr<TdmReport> MakeSalesByVal(ReportContext& ctx) { return std::make_unique<TdmSalesByVal>(ctx); }

}  // namespace orv::reports
