/*
 * Collects per-item figures for one or two periods over all selected branches. Collect runs the
 * frame with this module as the BranchWorks. The frame obtains a BranchWork per branch through
 * NewBranchWork, and each BranchWork tallies its branch into its own Totals in CheckRead.
 * BranchFinished hands those totals to MergeBranch, which writes the branch row, reads the menu
 * and adds the branch totals into the run's totals_. AppendItemRows then writes one SubData row
 * per counted item. shape_ fixes the number of periods and whether a Cost column exists.
 */
#include "reports/items/item_sales_internal.h"

#include "data/field.h"
#include "reports/filters/criteria.h"
#include "reports/core/report_context.h"
#include "store/dm_zr.h"

namespace orv::reports {

ItemTotalsReport::ItemTotalsReport(ReportContext& ctx, const ReportKind& kind, Shape shape)
    : ItemReport(ctx, kind, MenuLoading::UntilFirstMenu), shape_(shape) {
  using data::FieldType;
  gNo_ = &tblSubData.AddField(QStringLiteral("GNo"), FieldType::Int32);
  gName_ = &tblSubData.AddField(QStringLiteral("GName"), FieldType::String, 25);
  itemNo_ = &tblSubData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  itemName_ = &tblSubData.AddField(QStringLiteral("ItemName"), FieldType::String, 25);
  const char* names[] = {"Qty", "Gross", "Net", "Cost"};
  // The field count is periods × (4 with cost, else 3). The comparison gets 8 fields, Qty..Cost
  // and Qty2..Cost2; daily sales gets Qty, Gross and Net.
  for (int period = 0; period < shape_.periods; ++period)
    for (int f = 0; f < (shape_.cost ? 4 : 3); ++f) {
      const QString name = QLatin1String(names[f]) + (period == 0 ? QString() : QStringLiteral("2"));
      figures_[period][f] = &tblSubData.AddField(name, FieldType::Float);
      figures_[period][f]->SetDisplayFormat(QStringLiteral("#,##0.00"));
    }
}

void ItemTotalsReport::Collect(const CollectionRun& run, const std::vector<Walk>& walks) {
  items_ = NumberChoice(ctx_.dm.tblFilters, kCritItems, shape_.emptyItems);
  // Run totals start at zero; branches add to them only through MergeBranch.
  totals_.assign(kMenuItems + 1, TSubData{});
  FrameParameters params;
  params.sales = ItemSalesConditions();
  params.salesFields = sales_.list;
  params.detailTables = {SaleLinesTable(lines_.list), ItemDiscountsTable(discounts_.list)};
  RunFrame(run, std::move(params), walks, *this);
  AppendItemRows();
}

void ItemTotalsReport::ReleaseItems() noexcept {
  totals_.clear();
  totals_.shrink_to_fit();
}

class ItemTotalsReport::BranchWork : public BranchWorkOf<ItemTotalsReport> {
 public:
  using BranchWorkOf::BranchWorkOf;

  // Each branch's work starts its own zeroed totals, so branches tallied at once do not share
  // storage.
  void BranchStarted(const Branch&) override { totals_.assign(kMenuItems + 1, TSubData{}); }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const SalesFields& sales = module_.sales_;
    const LineFields& lineFields = module_.lines_;
    const ItemDiscountFields& discountFields = module_.discounts_;
    const NumberChoice& items = module_.items_;
    const int period = month.walk.index;
    const int32_t bill = check[sales.billNo];
    DetailTable& lines = month.Detail(0);
    for (uint32_t rec : lines.RowsOf(bill)) {
      const RowView line = lines.Row(rec);
      const int32_t ref = line[lineFields.refNo];
      // An out-of-range number goes to the warnings this work received from NewBranchWork.
      if (!items.Counts(ref) || !ItemNumberUsable(ref, month, "SDET", warnings_)) continue;
      const double qty = line[lineFields.qty];
      TSubData& t = totals_[static_cast<size_t>(ref)];
      Figures& f = t.range[period];
      t.counted = true;
      f.Qty += qty;
      f.Gross += qty * line[lineFields.rawPrice];
      f.Net += qty * line[lineFields.pricePaid];
      // Cost is always summed; it is only written when shape_.cost is set.
      f.Cost += qty * line[lineFields.cost];
    }
    // Item discounts lower the first period's net only.
    if (period != 0 || !month.HasDetail(1)) return;
    DetailTable& discounts = month.Detail(1);
    for (uint32_t rec : discounts.RowsOf(bill)) {
      const RowView row = discounts.Row(rec);
      const int32_t ref = row[discountFields.refNo];
      if (!items.Counts(ref) || !ItemNumberUsable(ref, month, "IDSC", warnings_)) continue;
      TSubData& t = totals_[static_cast<size_t>(ref)];
      t.counted = true;
      t.range[0].Net -= row[discountFields.amount];
    }
  }

  // The branch's totals go to the module, which adds them into the run's totals.
  void BranchFinished(const Branch& branch) override { module_.MergeBranch(branch, totals_); }

 private:
  Totals totals_;  // made when the branch starts: only the branches being worked hold one
};

std::unique_ptr<FrameModule> ItemTotalsReport::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void ItemTotalsReport::MergeBranch(const Branch& branch, const Totals& branchTotals) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  tblData.Post();
  // The menu is read here at merge time, so menu_ follows the policy in walk order.
  ReadMenu(branch);
  for (size_t i = 1; i < totals_.size(); ++i) {
    const TSubData& from = branchTotals[i];
    if (!from.counted) continue;
    TSubData& t = totals_[i];
    t.counted = true;
    // Only shape_.periods periods are added; a one-period report leaves range[1] at zero.
    for (int period = 0; period < shape_.periods; ++period) {
      Figures& f = t.range[period];
      const Figures& b = from.range[period];
      f.Qty += b.Qty;
      f.Gross += b.Gross;
      f.Net += b.Net;
      f.Cost += b.Cost;
    }
  }
}

void ItemTotalsReport::AppendItemRows() {
  data::Field& branchId = tblSubData.FieldByName(QStringLiteral("BranchID"));
  for (int i = 1; i <= kMenuItems; ++i) {
    const TSubData& t = totals_[static_cast<size_t>(i)];
    // Items with no line read in any branch get no row.
    if (!t.counted && t.range[0].Gross == 0) continue;
    const MenuItem& item = menu_.Item(i);
    tblSubData.Append();
    branchId.SetAsInteger(0);
    gNo_->SetAsInteger(item.group);
    gName_->SetAsString(menu_.GroupName(item.group));
    itemNo_->SetAsInteger(i);
    itemName_->SetAsString(item.name);
    for (int period = 0; period < shape_.periods; ++period) {
      const Figures& f = t.range[period];
      const double values[] = {f.Qty, f.Gross, f.Net, f.Cost};
      // The loop writes 3 or 4 figures per period, matching the fields the constructor added.
      for (int k = 0; k < (shape_.cost ? 4 : 3); ++k) figures_[period][k]->SetAsFloat(values[k]);
    }
    tblSubData.Post();
  }
}

void ItemTotalsReport::LinkDetails() {
  Report.ClearDetailLinks();
  tblSubData.SetIndexFieldNames(QStringLiteral("GNo; ItemNo"));
}

TdmDailyItemSales::TdmDailyItemSales(ReportContext& ctx)
    : ItemTotalsReport(ctx, KindOf(TReports::RNItemSales), {1, false, NumberChoice::EmptyRow::NoNumber}) {
  LoadTemplate();
}

// One walk over the first period, so every check fills period 0.
void TdmDailyItemSales::CollectDataExecute(const CollectionRun& run) { Collect(run, {Walk::Over(run.periods.first)}); }

std::unique_ptr<TdmReport> MakeDailyItemSales(ReportContext& ctx) { return std::make_unique<TdmDailyItemSales>(ctx); }

}  // namespace orv::reports
