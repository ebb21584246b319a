/*
 * Adds up quantity and gross and net amounts per menu item over all branches, then writes one
 * sub-data row for each item that was counted. CollectDataExecute sets up the run state (menu
 * tables, item choice, a totals slot for each item number, warnings) and runs a CollectionFrame.
 * The frame calls back BranchStarted, CheckRead for each check and BranchFinished for each branch;
 * AppendItemRows then writes the totals. frame_ and warnings_ point at objects that live only
 * during a run, and ReleaseCollection clears them along with the totals.
 */
#include "reports/item_sales.h"

#include "data/field.h"
#include "reports/criteria.h"
#include "reports/report_context.h"
#include "store/dm_zr.h"

namespace orv::reports {

TdmDailyItemSales::TdmDailyItemSales(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNItemSales)) {
  using data::FieldType;
  // Pointers to the added fields are kept so the row loop does not look fields up by name; the
  // fields are added before LoadTemplate runs.
  gNo_ = &tblSubData.AddField(QStringLiteral("GNo"), FieldType::Int32);
  gName_ = &tblSubData.AddField(QStringLiteral("GName"), FieldType::String, 25);
  itemNo_ = &tblSubData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  itemName_ = &tblSubData.AddField(QStringLiteral("ItemName"), FieldType::String, 25);
  qty_ = &tblSubData.AddField(QStringLiteral("Qty"), FieldType::Float);
  gross_ = &tblSubData.AddField(QStringLiteral("Gross"), FieldType::Float);
  net_ = &tblSubData.AddField(QStringLiteral("Net"), FieldType::Float);
  for (data::Field* f : {qty_, gross_, net_}) f->SetDisplayFormat(QStringLiteral("#,##0.00"));
  LoadTemplate();
}

void TdmDailyItemSales::CollectDataExecute(const CollectionRun& run) {
  menu_ = MenuTables(MenuLoading::UntilFirstMenu);
  items_ = NumberChoice(ctx_.dm.tblFilters, kCritItems, NumberChoice::EmptyRow::NoNumber);
  // Sized kMenuItems + 1 so an item number indexes its slot directly; AppendItemRows starts at
  // slot 1.
  totals_.assign(kMenuItems + 1, TSubData{});
  warnings_ = &run.warnings;

  FrameParameters params;
  params.sales = ItemSalesConditions();
  params.salesFields = sales_.list;
  params.detailTables = {SaleLinesTable(lines_.list), ItemDiscountsTable(discounts_.list)};
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame_ = &frame;
  // Only the first period of the run is walked.
  frame.Run(*this, {Walk::Over(run.periods.first)});
  frame_ = nullptr;
  AppendItemRows();
}

void TdmDailyItemSales::ReleaseCollection() noexcept {
  frame_ = nullptr;
  warnings_ = nullptr;
  totals_.clear();
  totals_.shrink_to_fit();
}

void TdmDailyItemSales::BranchStarted(const Branch& branch) { menu_.BranchStarted(*frame_, branch, *warnings_); }

void TdmDailyItemSales::CheckRead(const RowView& check, MonthTables& month) {
  const int32_t bill = check[sales_.billNo];
  DetailTable& lines = month.Detail(0);
  // Sale lines come from detail table 0; items outside the choice, or failing ItemNumberUsable
  // (reported under "SDET"), are skipped.
  for (uint32_t rec : lines.RowsOf(bill)) {
    const RowView line = lines.Row(rec);
    const int32_t ref = line[lines_.refNo];
    if (!items_.Counts(ref) || !ItemNumberUsable(ref, month, "SDET", *warnings_)) continue;
    const double qty = line[lines_.qty];
    TSubData& t = totals_[static_cast<size_t>(ref)];
    t.counted = true;
    t.Qty += qty;
    // For example, 2 sold at a raw price of 5.00 and paid 4.50 add 10.00 to Gross and 9.00 to Net.
    t.Gross += qty * line[lines_.rawPrice];
    t.Net += qty * line[lines_.pricePaid];
  }
  // The item-discount table (detail 1) may be absent; when present, each row lowers Net by its
  // amount and marks the item counted, leaving Qty and Gross alone.
  if (!month.HasDetail(1)) return;
  DetailTable& discounts = month.Detail(1);
  for (uint32_t rec : discounts.RowsOf(bill)) {
    const RowView row = discounts.Row(rec);
    const int32_t ref = row[discounts_.refNo];
    if (!items_.Counts(ref) || !ItemNumberUsable(ref, month, "IDSC", *warnings_)) continue;
    TSubData& t = totals_[static_cast<size_t>(ref)];
    t.counted = true;
    t.Net -= row[discounts_.amount];
  }
}

void TdmDailyItemSales::BranchFinished(const Branch& branch) {
  // Each branch gets a tblData row, but totals_ is never reset between branches, so the item rows
  // hold sums over every branch, with BranchID 0.
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  tblData.Post();
}

void TdmDailyItemSales::AppendItemRows() {
  data::Field& branchId = tblSubData.FieldByName(QStringLiteral("BranchID"));
  for (int i = 1; i <= kMenuItems; ++i) {
    const TSubData& t = totals_[static_cast<size_t>(i)];
    // An item is skipped only when no line or discount touched it and its Gross is zero.
    if (!t.counted && t.Gross == 0) continue;
    const MenuItem& item = menu_.Item(i);
    tblSubData.Append();
    branchId.SetAsInteger(0);
    gNo_->SetAsInteger(item.group);
    gName_->SetAsString(menu_.GroupName(item.group));
    itemNo_->SetAsInteger(i);
    itemName_->SetAsString(item.name);
    qty_->SetAsFloat(t.Qty);
    gross_->SetAsFloat(t.Gross);
    net_->SetAsFloat(t.Net);
    tblSubData.Post();
  }
}

void TdmDailyItemSales::LinkDetails() {
  Report.ClearDetailLinks();
  // Sub-data rows are ordered by group number, then by item number.
  tblSubData.SetIndexFieldNames(QStringLiteral("GNo; ItemNo"));
}

}  // namespace orv::reports
