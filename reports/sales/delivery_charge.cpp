/*
 * Builds the delivery charge report: per branch, the charges of each month of the year that holds
 * the period's start. Each charge is split into in-zone or out-zone by whether it equals the
 * branch's standard charge, which is the first amount in its DCHRG.DBF. ReadDeliveryItems maps
 * each branch to a delivery item; a branch with one takes its charges from that item's sale lines,
 * and a branch without one from each check's AUTO_GRAT. One BranchWork per branch keeps twelve
 * month sums, and WriteBranch writes them with the year total.
 */
#include "reports/sales/delivery_charge_internal.h"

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

constexpr const char* kBranchSettings = "ESTBCONFIG.DBF";

// Amounts are compared in whole cents, so 3.5 and 3.4999999 both become 350 and match.
int64_t Cents(double amount) { return std::llround(amount * 100); }

}  // namespace

std::unordered_map<int32_t, int32_t> ReadDeliveryItems(const fs::path& folder, const xb::Options& options,
                                                       RunWarnings& warnings) {
  std::unordered_map<int32_t, int32_t> items;
  // No settings file gives an empty map, so no branch has a delivery item.
  if (!xb::FileExistsInFolder(folder, kBranchSettings)) return items;  // every charge from AUTO_GRAT
  const fs::path file = xb::ResolveInFolder(folder, kBranchSettings);
  try {
    auto table = xb::Table::Open(file, xb::OpenMode::ReadOnly, options);
    const int estNo = table->FieldIndex("EST_NO"), drefNo = table->FieldIndex("DREF_NO");
    if (estNo < 0 || drefNo < 0) throw xb::XBaseError(std::string(kBranchSettings) + " lacks EST_NO or DREF_NO");
    const xb::FieldDef& est = table->fields()[static_cast<size_t>(estNo)];
    const xb::FieldDef& dref = table->fields()[static_cast<size_t>(drefNo)];
    table->ForEachRecord(1, table->RecordCount(), [&](uint32_t, const uint8_t* rec) {
      // Records marked deleted are skipped. A later row for the same EST_NO replaces an earlier
      // one, and an EST_NO or DREF_NO that yields no number reads as 0.
      if (rec[0] == '*') return;
      items[static_cast<int32_t>(xb::GetInteger(rec, est).value_or(0))] =
          static_cast<int32_t>(xb::GetInteger(rec, dref).value_or(0));
    });
  } catch (const xb::XBaseError& e) {
    warnings.General(QStringLiteral("The branch settings %1 cannot be read (%2): every delivery charge is taken "
                                    "from the checks")
                         .arg(QString::fromStdString(file.string()), QString::fromUtf8(e.what())));
    // A read can fail halfway, so the map is emptied and every branch falls back to AUTO_GRAT
    // instead of keeping a partial mapping.
    items.clear();
  }
  return items;
}

TdmDeliveryChargereportperresturant::TdmDeliveryChargereportperresturant(ReportContext& ctx)
    : TdmReport(ctx, KindOf(TReports::RNDeliveryChargeperresturant)) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  auto zone = [&](const char* name, int m) {
    data::Field& f = tblData.AddField(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(m), FieldType::Float);
    f.SetDisplayFormat(money);
    return &f;
  };
  // Index 0 is the year-total column (InZone0, OutZone0); indexes 1..12 are the months.
  for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}) {
    inZone_[static_cast<size_t>(m)] = zone("InZone", m);
    outZone_[static_cast<size_t>(m)] = zone("OutZone", m);
  }
  // Declared for the template; this report leaves them empty.
  tblSubData.AddField(QStringLiteral("RCNO"), FieldType::Int32);
  tblSubData.AddField(QStringLiteral("RCName"), FieldType::String, 25);
  tblSubData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  tblSubData.AddField(QStringLiteral("Qty"), FieldType::Float);
  tblSubData.AddField(QStringLiteral("Gross"), FieldType::Float);
  tblSubData.AddField(QStringLiteral("Net"), FieldType::Float);
  tblTotals.AddField(QStringLiteral("RCNo"), FieldType::Int32);
  tblTotals.AddField(QStringLiteral("SumQty"), FieldType::Float);
  tblTotals.AddField(QStringLiteral("SumGross"), FieldType::Float);
  tblTotals.AddField(QStringLiteral("SumNet"), FieldType::Float);
  LoadTemplate();
}

void TdmDeliveryChargereportperresturant::CollectDataExecute(const CollectionRun& run) {
  // Read once per run, before any branch, from the folder of dbZRKQ; every BranchWork looks up its
  // branch in it.
  deliveryItems_ = ReadDeliveryItems(store::FolderOf(ctx_.dm.dbZRKQ), ctx_.dm.session.options(), run.warnings);
  FrameParameters params;
  params.salesFields = sales_.list;
  params.sales.payTypesOut = {4, 5};
  params.listTables.push_back({"DCHRG.DBF", charges_.list});
  params.trimBranchName = false;
  params.progressMonth = ProgressMonth::MonthYearDigits;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  Walk year = Walk::Over(run.periods.first);
  // One walk, tied to no sessions, over the twelve months of the year that holds the period's
  // start.
  year.sessions = SessionRule::None;
  year.months = MonthsWalked::YearOfPeriodStart;
  frame.Run(*this, {year});
  // Rows are ordered by BranchID once all of them are written.
  tblData.SetIndexFieldNames(QStringLiteral("BranchID"));
}

void TdmDeliveryChargereportperresturant::ReleaseCollection() noexcept {
  deliveryItems_.clear();
}

// One branch's charges by month, kept apart until its row is written.
class TdmDeliveryChargereportperresturant::BranchWork : public BranchWorkOf<TdmDeliveryChargereportperresturant> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void BranchStarted(const Branch& branch) override {
    const ListTable& charges = branch.List(0);
    // Only the first DCHRG row counts; with no rows the standard is 0 cents, so only zero charges
    // are in-zone.
    standardCents_ = charges.empty() ? 0 : Cents(charges.Row(0)[charges_.amount]);
    const auto it = module_.deliveryItems_.find(branch.EST_NO);
    // A branch missing from the map, or mapped to 0 or less, takes its charges from AUTO_GRAT.
    deliveryItem_ = it == module_.deliveryItems_.end() ? 0 : it->second;
    months_ = {};
  }

  void MonthStarted(MonthTables& month) override {
    // A month is worked only when its sale-line table exists too, whichever way the branch
    // books its charges; the lines are read only for a branch with a delivery item.
    saleLines_.reset();
    const Branch& branch = month.branch;
    const std::string name = MonthTableName("SDET", month.year, month.month);
    monthWorked_ = xb::FileExistsInFolder(branch.folder, name);
    if (!monthWorked_ || deliveryItem_ <= 0) return;
    const fs::path path = xb::ResolveInFolder(branch.folder, name);
    try {
      saleLines_ = std::make_unique<DetailTable>(
          path, xb::ResolveInFolder(branch.folder, MonthTableName("SDET", month.year, month.month, ".NTX")), lines_.list,
          module_.ctx_.dm.session.options());
    } catch (const xb::XBaseError& e) {
      warnings_.TableUnreadable(branch.EST_NO, branch.EST_NAME, path, QString::fromUtf8(e.what()));
      // An unreadable SDET table drops the whole month for this branch.
      monthWorked_ = false;
    }
  }

  // With a standard of 3.50, a charge of 3.50 goes to in and one of 5.00 goes to out.
  void Add(double amount, Zones& zones) const {
    (Cents(amount) == standardCents_ ? zones.in : zones.out) += amount;
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    if (!monthWorked_) return;
    // month.month runs 1..12, so January goes to months_[0].
    Zones& zones = months_[static_cast<size_t>(month.month - 1)];
    if (deliveryItem_ <= 0) {
      Add(check[sales_.autoGrat], zones);
      return;
    }
    // Each sale line of the check's bill that carries the branch's delivery item adds its
    // RAW_PRICE; other lines are ignored.
    for (uint32_t recno : saleLines_->RowsOf(check[sales_.billNo])) {
      const RowView line = saleLines_->Row(recno);
      const int32_t item = line[lines_.refNo];
      if (item >= 1 && item == deliveryItem_) Add(line[lines_.rawPrice], zones);
    }
  }

  void BranchFinished(const Branch& branch) override {
    // The SDET table is closed before the row is written.
    saleLines_.reset();
    module_.WriteBranch(branch, months_);
  }

 private:
  const SalesFields& sales_ = module_.sales_;
  const LineFields& lines_ = module_.lines_;
  const ChargeFields& charges_ = module_.charges_;
  // Of the branch and month being read.
  int32_t deliveryItem_ = 0;
  int64_t standardCents_ = 0;
  Year months_{};
  bool monthWorked_ = false;                // its SDET table exists (and, when read, opened)
  std::unique_ptr<DetailTable> saleLines_;  // only for a branch with a delivery item
};

std::unique_ptr<FrameModule> TdmDeliveryChargereportperresturant::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmDeliveryChargereportperresturant::WriteBranch(const Branch& branch, const Year& months) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  Zones year;
  // months[m - 1] fills column m, and the same sums build the year column 0.
  for (size_t m = 1; m <= 12; ++m) {
    const Zones& z = months[m - 1];
    inZone_[m]->SetAsFloat(z.in);
    outZone_[m]->SetAsFloat(z.out);
    year.in += z.in;
    year.out += z.out;
  }
  inZone_[0]->SetAsFloat(year.in);
  outZone_[0]->SetAsFloat(year.out);
  tblData.Post();
}

std::unique_ptr<TdmReport> MakeDeliveryChargereportperresturant(ReportContext& ctx) { return std::make_unique<TdmDeliveryChargereportperresturant>(ctx); }

}  // namespace orv::reports
