/*
 * Collects each menu item's quantity, gross, net and cost for two periods, summed over every
 * selected branch into one table indexed by item number, then writes one SubData row per item
 * read. CollectDataExecute resets the run's state and runs a collection frame over two walks, with
 * this module as the frame module. The frame calls BranchStarted for each branch, which appends
 * the branch row and reads the menu. It calls CheckRead for each check, which adds that check's
 * lines into totals_. frame_ and warnings_ point at run objects only while the run is under way,
 * and ReleaseCollection clears them.
 */
#include "reports/item_sales_comparison.h"

#include "data/field.h"
#include "reports/criteria.h"
#include "reports/report_context.h"
#include "reports/report_errors.h"
#include "store/dm_zr.h"

namespace orv::reports {

TdmItemSalesComparison::TdmItemSalesComparison(ReportContext& ctx)
    : TdmReport(ctx, KindOf(TReports::RNItemSalesComparison)) {
  using data::FieldType;
  gNo_ = &tblSubData.AddField(QStringLiteral("GNo"), FieldType::Int32);
  gName_ = &tblSubData.AddField(QStringLiteral("GName"), FieldType::String, 25);
  itemNo_ = &tblSubData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  itemName_ = &tblSubData.AddField(QStringLiteral("ItemName"), FieldType::String, 25);
  // Period 0 gets the fields Qty, Gross, Net and Cost, and period 1 gets Qty2, Gross2, Net2 and
  // Cost2; figures_[period][f] keeps the same order for AppendItemRows.
  const char* names[] = {"Qty", "Gross", "Net", "Cost"};
  for (int period = 0; period < 2; ++period)
    for (int f = 0; f < 4; ++f) {
      const QString name = QLatin1String(names[f]) + (period == 0 ? QString() : QStringLiteral("2"));
      figures_[period][f] = &tblSubData.AddField(name, FieldType::Float);
      figures_[period][f]->SetDisplayFormat(QStringLiteral("#,##0.00"));
    }
  LoadTemplate();
}

void TdmItemSalesComparison::CollectDataExecute(const CollectionRun& run) {
  // The check comes before any state is reset, so a refused run leaves the previous run's data
  // untouched.
  if (!run.periods.second)
    throw ReportRunError(QStringLiteral("The item sales comparison needs a second period (Date2:)"));
  // Fresh menu tables for each run, so no earlier run's menu carries over.
  menu_ = MenuTables(MenuLoading::UntilFirstMenu);
  items_ = NumberChoice(ctx_.dm.tblFilters, kCritItems, NumberChoice::EmptyRow::EveryNumber);
  // There are kMenuItems + 1 entries so an item number indexes its entry directly; slot 0 stays
  // unused.
  totals_.assign(kMenuItems + 1, TSubData{});
  warnings_ = &run.warnings;

  FrameParameters params;
  params.sales = ItemSalesConditions();
  params.salesFields = sales_.list;
  params.detailTables = {SaleLinesTable(lines_.list), ItemDiscountsTable(discounts_.list)};
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  // frame_ points at the local frame only while Run executes; BranchStarted needs it to read the
  // menu.
  frame_ = &frame;
  Walk second = Walk::Over(*run.periods.second);
  // The second walk always counts a still-open last session, whatever the report's option says.
  second.open = OpenSessions::Kept;
  // The walk's position in this list becomes month.walk.index, which CheckRead uses as the period:
  // 0 for the first walk, 1 for the second.
  frame.Run(*this, {Walk::Over(run.periods.first), second});
  frame_ = nullptr;
  AppendItemRows();
}

void TdmItemSalesComparison::ReleaseCollection() noexcept {
  frame_ = nullptr;
  warnings_ = nullptr;
  totals_.clear();
  // Frees the 7201-entry totals between runs.
  totals_.shrink_to_fit();
}

void TdmItemSalesComparison::BranchStarted(const Branch& branch) {
  // The branch row comes first: a branch whose tables are all missing still has it.
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  tblData.Post();
  menu_.BranchStarted(*frame_, branch, *warnings_);
}

void TdmItemSalesComparison::CheckRead(const RowView& check, MonthTables& month) {
  // period is 0 or 1 and selects which Figures of the item this check adds to.
  const int period = month.walk.index;
  const int32_t bill = check[sales_.billNo];
  DetailTable& lines = month.Detail(0);
  for (uint32_t rec : lines.RowsOf(bill)) {
    const RowView line = lines.Row(rec);
    const int32_t ref = line[lines_.refNo];
    // The item filter runs before the range check, so a number the filter rejects is skipped
    // without a warning. An out-of-range number the filter accepts is warned about and skipped.
    if (!items_.Counts(ref) || !ItemNumberUsable(ref, month, "SDET", *warnings_)) continue;
    const double qty = line[lines_.qty];
    // ref is in 1..kMenuItems here because ItemNumberUsable passed, so the index is within
    // totals_.
    TSubData& t = totals_[static_cast<size_t>(ref)];
    Figures& f = t.range[period];
    t.counted = true;
    f.Qty += qty;
    // Gross uses the raw price and Net the price paid, each times the quantity. For example, 3 ×
    // 2.50 adds 7.50.
    f.Gross += qty * line[lines_.rawPrice];
    f.Net += qty * line[lines_.pricePaid];
    f.Cost += qty * line[lines_.cost];
  }
  // Item discounts lower the first period's net only.
  if (period != 0 || !month.HasDetail(1)) return;
  DetailTable& discounts = month.Detail(1);
  for (uint32_t rec : discounts.RowsOf(bill)) {
    const RowView row = discounts.Row(rec);
    const int32_t ref = row[discounts_.refNo];
    if (!items_.Counts(ref) || !ItemNumberUsable(ref, month, "IDSC", *warnings_)) continue;
    TSubData& t = totals_[static_cast<size_t>(ref)];
    t.counted = true;
    // The discount amount is subtracted once, as it stands, without multiplying by any quantity.
    t.range[0].Net -= row[discounts_.amount];
  }
}

void TdmItemSalesComparison::AppendItemRows() {
  data::Field& branchId = tblSubData.FieldByName(QStringLiteral("BranchID"));
  for (int i = 1; i <= kMenuItems; ++i) {
    const TSubData& t = totals_[static_cast<size_t>(i)];
    // An item with no sale or discount line read gets no row.
    if (!t.counted && t.range[0].Gross == 0) continue;
    // Name and group come from the menu tables as they stand after the whole run.
    const MenuItem& item = menu_.Item(i);
    tblSubData.Append();
    // BranchID 0 keeps the item rows apart from every branch row.
    branchId.SetAsInteger(0);
    gNo_->SetAsInteger(item.group);
    gName_->SetAsString(menu_.GroupName(item.group));
    itemNo_->SetAsInteger(i);
    itemName_->SetAsString(item.name);
    for (int period = 0; period < 2; ++period) {
      const Figures& f = t.range[period];
      const double values[] = {f.Qty, f.Gross, f.Net, f.Cost};
      for (int k = 0; k < 4; ++k) figures_[period][k]->SetAsFloat(values[k]);
    }
    tblSubData.Post();
  }
}

void TdmItemSalesComparison::LinkDetails() {
  Report.ClearDetailLinks();
  tblSubData.SetIndexFieldNames(QStringLiteral("GNo; ItemNo"));
}

}  // namespace orv::reports
