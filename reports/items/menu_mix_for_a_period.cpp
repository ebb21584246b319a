/*
 * Builds the menu mix for a period. One BranchWork per branch counts that branch's sale lines
 * against the first branch's menu into a BranchMix. WriteRows turns those mixes into the report's
 * datasets once every branch is finished and the grand total is known. CollectDataExecute resets
 * the run's state, walks the first period, then writes. BranchRowRead records the first branch and
 * reads the menu from its row, so the menu is there before any lines are matched. Rows go to
 * tblData (one per named item), tblSubData (one per branch and item), tblTotals (per branch and
 * group) and tbTotalsBranch (per branch).
 */
#include "reports/items/menu_mix_for_a_period_internal.h"

#include <map>
#include <utility>

#include "data/field.h"
#include "reports/filters/criteria.h"
#include "reports/core/report_context.h"
#include "store/dm_zr.h"

namespace orv::reports {

namespace {

using data::FieldType;

// Each name becomes a 32-bit integer field, added in the order listed.
void AddInts(data::MemDataset& ds, std::initializer_list<const char*> names) {
  for (const char* n : names) ds.AddField(QLatin1String(n), FieldType::Int32);
}
void AddFloats(data::MemDataset& ds, std::initializer_list<const char*> names) {
  // Float fields print with two decimals and thousands separators.
  for (const char* n : names) ds.AddField(QLatin1String(n), FieldType::Float).SetDisplayFormat(QStringLiteral("#,##0.00"));
}
// Looks the field up by name on every call, once for each field of each row written.
data::Field& F(data::MemDataset& ds, const char* name) { return ds.FieldByName(QLatin1String(name)); }

// One roll-up row: quantity and share summed, the group number and the grand total kept.
struct RollUp {
  double qty = 0, share = 0;
  int32_t group = 0;
};

}  // namespace

// MenuLoading::FirstBranch ties the menu to the first branch's folder only.
TdmMenumixforaperiod::TdmMenumixforaperiod(ReportContext& ctx) : ItemReport(ctx, KindOf(TReports::RNMenumixforaperiod), MenuLoading::FirstBranch) {
  AddInts(tblData, {"GNo"});
  tblData.AddField(QStringLiteral("GName"), FieldType::String, kNameWidth);
  AddInts(tblData, {"ItemNo"});
  tblData.AddField(QStringLiteral("ItemName"), FieldType::String, 25);

  tblSubData.AddField(QStringLiteral("BName"), FieldType::String, 25);
  AddInts(tblSubData, {"ItemNo"});
  AddFloats(tblSubData, {"Qty", "Gross"});
  AddInts(tblSubData, {"GNo"});
  tblSubData.AddField(QStringLiteral("TotalQty"), FieldType::Float);

  AddInts(tblTotals, {"BID"});
  AddFloats(tblTotals, {"SumQty", "SumGross"});
  AddInts(tblTotals, {"GNO"});
  tblTotals.AddField(QStringLiteral("QtyTotal"), FieldType::Float);
  // The names the report prints beside the numbers.
  tblTotals.AddField(QStringLiteral("GName"), FieldType::String, kNameWidth);
  tblTotals.AddField(QStringLiteral("BName"), FieldType::String, kNameWidth);

  AddInts(tbTotalsBranch, {"BID"});
  AddFloats(tbTotalsBranch, {"SumQty", "SumGross"});
  AddInts(tbTotalsBranch, {"GNO"});
  tbTotalsBranch.AddField(QStringLiteral("QtyTotals"), FieldType::Float);
  tbTotalsBranch.AddField(QStringLiteral("BName"), FieldType::String, kNameWidth);

  Report.SetDataSource(&totalsBranchSource_);
  LoadTemplate();
}

void TdmMenumixforaperiod::CollectDataExecute(const CollectionRun& run) {
  // An empty criterion row here selects no number, while a missing row lets every number count.
  items_ = NumberChoice(ctx_.dm.tblFilters, kCritItems, NumberChoice::EmptyRow::NoNumber);
  groups_ = NumberChoice(ctx_.dm.tblFilters, kCritMenuGroups, NumberChoice::EmptyRow::NoNumber);
  branches_.clear();
  firstBranch_ = true;
  // tbTotalsBranch is this module's own dataset; it is made ready at each run before WriteRows
  // appends to it.
  tbTotalsBranch.CreateDataSet();

  FrameParameters params;
  params.sales = ItemSalesConditions();
  params.salesFields = sales_.list;
  params.detailTables = {SaleLinesTable(lines_.list)};
  // Branch names stay as read; WriteRows trims them only for the names on the roll-up rows.
  params.trimBranchName = false;
  // Only the first period of the run is walked.
  RunFrame(run, std::move(params), {Walk::Over(run.periods.first)}, *this);
  WriteRows();
}

void TdmMenumixforaperiod::ReleaseItems() noexcept {
  // Each BranchMix holds 7201 doubles, and shrink_to_fit returns the vector's capacity as well as
  // its elements.
  branches_.clear();
  branches_.shrink_to_fit();
}

void TdmMenumixforaperiod::BranchRowRead(const Branch& branch, RunWarnings& warnings) {
  if (firstBranch_) {
    firstBranch_ = false;
    // Every item row of tblData is written under this first branch's company, number and name.
    firstCoId_ = branch.CEN_NO, firstEstNo_ = branch.EST_NO, firstName_ = branch.EST_NAME;
  }
  ReadMenu(branch, warnings);
}

class TdmMenumixforaperiod::BranchWork : public BranchWorkOf<TdmMenumixforaperiod> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void BranchStarted(const Branch& branch) override {
    // qty has kMenuItems + 1 slots so an item number indexes it directly; slot 0 stays unused.
    mix_ = {branch.EST_NO, branch.EST_NAME, 0, std::vector<double>(kMenuItems + 1)};
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    // Matched to the first branch's menu by number; an item it does not name still counts in
    // the branch's total.
    CountSaleLines(check, module_.sales_.billNo, module_.lines_, month, module_.items_, module_.groups_, module_.menu_,
                   MenuMatch::ByNumber, warnings_, [&](int32_t ref, double qty) {
                     mix_.qty[static_cast<size_t>(ref)] += qty;
                     // The total takes every counted line, including items the menu does not name,
                     // and it is the divisor of the branch's shares.
                     mix_.total += qty;
                   });
  }

  // The mix reaches the module only once its branch is finished.
  void BranchFinished(const Branch&) override { module_.branches_.push_back(std::move(mix_)); }

 private:
  BranchMix mix_;  // made when the branch starts
};

std::unique_ptr<FrameModule> TdmMenumixforaperiod::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmMenumixforaperiod::WriteRows() {
  // Reported items: those the first branch's menu names.
  std::vector<int> reported;
  // Slot 0 is skipped because items are numbered from 1, and an item the menu leaves unnamed is
  // never reported.
  for (int i = 1; i <= kMenuItems; ++i)
    if (!menu_.Item(i).name.isEmpty()) reported.push_back(i);
  double grand = 0;
  // grand sums every branch's counted quantity and is repeated on every sub, group and branch row.
  for (const BranchMix& b : branches_) grand += b.total;

  // With no branch there are no item rows at all, even though the menu names items.
  if (!branches_.empty())
    for (int i : reported) {
      const MenuItem& m = menu_.Item(i);
      AppendBranchRow(firstCoId_, firstEstNo_, firstName_);
      F(tblData, "GNo").SetAsInteger(m.group);
      F(tblData, "GName").SetAsString(menu_.GroupName(m.group));
      F(tblData, "ItemNo").SetAsInteger(i);
      F(tblData, "ItemName").SetAsString(m.name);
      tblData.Post();
    }

  std::map<std::pair<int32_t, int32_t>, RollUp> groups;  // (branch, group)
  std::map<int32_t, QString> branchNames;                  // the first row of a branch listed twice
  for (const BranchMix& b : branches_) {
    // try_emplace keeps the first name met for an EST_NO, so a later mix with the same number does
    // not replace it.
    branchNames.try_emplace(b.estNo, b.name.trimmed());
    for (int i : reported) {
      const double qty = b.qty[static_cast<size_t>(i)];
      // The share is a percentage of the branch's own total, computed in long double: 5 of 20
      // gives 25. A branch that counted nothing gets 0 rather than a division by zero. Because the
      // total also holds unnamed items, a branch's shares can sum below 100.
      const double share = b.total != 0 ? static_cast<double>(static_cast<long double>(qty) / b.total * 100) : 0;
      const int32_t group = menu_.Item(i).group;
      tblSubData.Append();
      F(tblSubData, "BranchID").SetAsInteger(b.estNo);
      F(tblSubData, "BName").SetAsString(b.name);
      F(tblSubData, "ItemNo").SetAsInteger(i);
      F(tblSubData, "Qty").SetAsFloat(qty);
      // The Gross field carries the share, not an amount.
      F(tblSubData, "Gross").SetAsFloat(share);
      F(tblSubData, "GNo").SetAsInteger(group);
      F(tblSubData, "TotalQty").SetAsFloat(grand);
      tblSubData.Post();
      // operator[] creates a zeroed roll-up the first time a (branch, group) pair is met.
      RollUp& g = groups[{b.estNo, group}];
      g.qty += qty, g.share += share, g.group = group;
    }
  }

  std::map<int32_t, RollUp> perBranch;
  // The map is walked by branch number ascending, and within a branch by group ascending.
  for (const auto& [key, g] : groups) {
    tblTotals.Append();
    F(tblTotals, "BID").SetAsInteger(key.first);
    F(tblTotals, "SumQty").SetAsFloat(g.qty);
    F(tblTotals, "SumGross").SetAsFloat(g.share);
    F(tblTotals, "GNO").SetAsInteger(key.second);
    F(tblTotals, "QtyTotal").SetAsFloat(grand);
    F(tblTotals, "GName").SetAsString(menu_.GroupName(key.second));
    F(tblTotals, "BName").SetAsString(branchNames[key.first]);
    tblTotals.Post();
    // In key order a branch meets its lowest group first: the branch row keeps that number.
    auto [it, added] = perBranch.try_emplace(key.first, RollUp{0, 0, key.second});
    it->second.qty += g.qty, it->second.share += g.share;
  }
  for (const auto& [branch, t] : perBranch) {
    tbTotalsBranch.Append();
    F(tbTotalsBranch, "BID").SetAsInteger(branch);
    F(tbTotalsBranch, "SumQty").SetAsFloat(t.qty);
    F(tbTotalsBranch, "SumGross").SetAsFloat(t.share);
    F(tbTotalsBranch, "GNO").SetAsInteger(t.group);
    F(tbTotalsBranch, "QtyTotals").SetAsFloat(grand);
    F(tbTotalsBranch, "BName").SetAsString(branchNames[branch]);
    tbTotalsBranch.Post();
  }
  // Print orders: items by branch, group and number; group totals by group then branch; branch
  // totals by branch.
  tblData.SetIndexFieldNames(QStringLiteral("BranchID; GNo; ItemNo"));
  tblTotals.SetIndexFieldNames(QStringLiteral("GNo; BID"));
  tbTotalsBranch.SetIndexFieldNames(QStringLiteral("BID"));
}

void TdmMenumixforaperiod::LinkDetails() {
  Report.ClearDetailLinks();
  // Every branch row of an item hangs under that item's row, and tblSubData is indexed on ItemNo
  // to match.
  Report.SetDetailLink(QStringLiteral("SubData"), {QStringLiteral("ItemNo")}, {QStringLiteral("ItemNo")});
  tblSubData.SetIndexFieldNames(QStringLiteral("ItemNo"));
}

std::unique_ptr<TdmReport> MakeMenumixforaperiod(ReportContext& ctx) { return std::make_unique<TdmMenumixforaperiod>(ctx); }

}  // namespace orv::reports
