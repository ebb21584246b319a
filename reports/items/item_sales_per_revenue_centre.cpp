/*
 * Reports, for each branch and each sold item, the quantity, gross and net per revenue centre,
 * with roll-ups by group, by branch and centre, and by centre over all branches. Each BranchWork
 * reads its branch's own menu and centre list and tallies item figures per centre. BranchFinished
 * passes them to WriteBranch, which writes the Data and SubData rows and adds into groupTotals_
 * while remembering branch and centre names. After the run, WriteRollUps derives branchTotals_ and
 * centreTotals_ from groupTotals_ and writes the GroupTotals, BranchTotals and Totals tables.
 * CollectDataExecute clears every map first, so runs do not mix.
 */
#include "reports/items/item_sales_per_revenue_centre_internal.h"

#include <QStringList>

#include <optional>

#include "data/field.h"
#include "reports/filters/criteria.h"
#include "reports/core/report_context.h"
#include "reports/core/run_warnings.h"
#include "store/dm_zr.h"
#include "xbase/names.h"

namespace orv::reports {

namespace {

using data::FieldType;

// Three float fields in the order given, each shown with two decimals.
void AddFigureFields(data::MemDataset& ds, const char* qty, const char* gross, const char* net) {
  for (const char* name : {qty, gross, net})
    ds.AddField(QLatin1String(name), FieldType::Float).SetDisplayFormat(QStringLiteral("#,##0.00"));
}

void SetInts(data::MemDataset& ds, std::initializer_list<std::pair<const char*, int32_t>> values) {
  for (const auto& [name, v] : values) ds.FieldByName(QLatin1String(name)).SetAsInteger(v);
}

// F only needs Qty, Gross and Net members, so any figures type with those names fits.
template <typename F>
void SetFigures(data::MemDataset& ds, const char* qty, const char* gross, const char* net, const F& f) {
  ds.FieldByName(QLatin1String(qty)).SetAsFloat(f.Qty);
  ds.FieldByName(QLatin1String(gross)).SetAsFloat(f.Gross);
  ds.FieldByName(QLatin1String(net)).SetAsFloat(f.Net);
}

}  // namespace

TdmItemSalesperRevenueCenter::TdmItemSalesperRevenueCenter(ReportContext& ctx)
    : ItemReport(ctx, KindOf(TReports::RNItemSalesperRevenueCenter), MenuLoading::EveryBranch) {
  // The item fields go on Data, because here each Data row is one item of one branch.
  tblData.AddField(QStringLiteral("GNo"), FieldType::Int32);
  tblData.AddField(QStringLiteral("GName"), FieldType::String, 25);
  tblData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  tblData.AddField(QStringLiteral("ItemName"), FieldType::String, 25);

  tblSubData.AddField(QStringLiteral("RCNO"), FieldType::Int32);
  tblSubData.AddField(QStringLiteral("RCName"), FieldType::String, kCentreNameWidth);
  tblSubData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  AddFigureFields(tblSubData, "Qty", "Gross", "Net");
  tblSubData.AddField(QStringLiteral("GNo"), FieldType::Int32);

  // The group and branch roll-ups share the key fields BranchID, GNo and RCNO and the three figure
  // fields.
  for (data::MemDataset* ds : {&tblGroupTotals, &tblBranchTotals}) {
    for (const char* name : {"BranchID", "GNo", "RCNO"}) ds->AddField(QLatin1String(name), FieldType::Int32);
    AddFigureFields(*ds, "Qty", "Gross", "Net");
  }
  // The roll-ups carry the names the report prints beside the numbers.
  tblBranchTotals.AddField(QStringLiteral("BranchName"), FieldType::String, kBranchNameWidth);
  tblBranchTotals.AddField(QStringLiteral("RCName"), FieldType::String, kCentreNameWidth);
  // Totals has one row per centre number, with Sum-prefixed figures and the joined names of that
  // centre.
  tblTotals.AddField(QStringLiteral("RCNo"), FieldType::Int32);
  AddFigureFields(tblTotals, "SumQty", "SumGross", "SumNet");
  tblTotals.AddField(QStringLiteral("RCName"), FieldType::String, kCentreNamesWidth);

  // The two roll-up datasets are registered with the report before the template loads.
  Report.SetDataSource(&groupTotalsSource_);
  Report.SetDataSource(&branchTotalsSource_);
  LoadTemplate();
}

void TdmItemSalesperRevenueCenter::CollectDataExecute(const CollectionRun& run) {
  // An empty Items or Menu Groups row selects no number, unlike the comparison report.
  items_ = NumberChoice(ctx_.dm.tblFilters, kCritItems, NumberChoice::EmptyRow::NoNumber);
  groups_ = NumberChoice(ctx_.dm.tblFilters, kCritMenuGroups, NumberChoice::EmptyRow::NoNumber);
  written_.clear();
  groupTotals_.clear();
  branchTotals_.clear();
  centreTotals_.clear();
  branchNames_.clear();
  centreNames_.clear();
  // The two roll-up tables are readied before WriteRollUps appends to them.
  for (data::MemDataset* ds : {&tblGroupTotals, &tblBranchTotals}) ds->CreateDataSet();

  FrameParameters params;
  params.sales = ItemSalesConditions();
  params.salesFields = sales_.list;
  params.detailTables = {SaleLinesTable(lines_.list), ItemDiscountsTable(discounts_.list)};
  // The BranchWork finds list tables by position: the centres at 0, then the menu lists at 1 and
  // 2. This order must match kCentresList, kPagesList and kMenuList.
  params.listTables = {RevCentTable(revCent_)};
  for (ListTableSpec& menuList : MenuTables::Lists()) params.listTables.push_back(std::move(menuList));
  // Branch names are trimmed in WriteBranch instead, where branchNames_ stores them.
  params.trimBranchName = false;
  RunFrame(run, std::move(params), {Walk::Over(run.periods.first)}, *this);
  WriteRollUps();
  // Data rows are ordered by branch, then group, then item.
  tblData.SetIndexFieldNames(QStringLiteral("BranchID; GNo; ItemNo"));
}

class TdmItemSalesperRevenueCenter::BranchWork : public BranchWorkOf<TdmItemSalesperRevenueCenter> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void BranchStarted(const Branch& branch) override {
    // Each branch reads its own menu, so item names and groups come from that branch's lists.
    menu_.emplace(MenuLoading::EveryBranch);
    menu_->ReadBranchLists(branch, branch.List(kPagesList), branch.List(kMenuList), warnings_);
    const RevCentFields& f = module_.revCent_;
    const ListTable& list = branch.List(kCentresList);
    // Slot 0 is an unnamed centre, so a REV_CENTER value indexes centres_ directly. A branch with
    // 3 centres gives size 4, and valid values are 0..3.
    centres_.assign(1, RevenueCentre{});
    for (int j = 0; j < list.size(); ++j) centres_.push_back({list.Row(j)[f.number], list.Row(j)[f.name]});
    figures_.assign(kMenuItems + 1, ItemFigures{});
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const SalesFields& sales = module_.sales_;
    const SaleLineFields& lineFields = module_.lines_;
    const ItemDiscountFields& discountFields = module_.discounts_;
    const int32_t bill = check[sales.billNo];
    const int32_t rc = check[sales.revCenter];
    // Centre 0 holds no figures but its items count as sold; a number past the branch's centres
    // counts nowhere.
    const bool centreKnown = rc >= 0 && rc < static_cast<int32_t>(centres_.size());
    if (!centreKnown) {
      const Branch& b = month.branch;
      warnings_.NumberOutOfRange(b.EST_NO, b.EST_NAME,
                                 xb::ResolveInFolder(b.folder, MonthTableName("SLS", month.year, month.month)),
                                 "REV_CENTER", rc, 0, static_cast<double>(centres_.size()) - 1);
      return;
    }
    DetailTable& lines = month.Detail(0);
    for (uint32_t rec : lines.RowsOf(bill)) {
      const RowView line = lines.Row(rec);
      ItemFigures* item = ItemOf(line[lineFields.refNo], month, "SDET");
      if (!item) continue;
      // withTrx is set only by a sale line, even one from centre 0, and it alone decides whether
      // WriteBranch writes the item.
      item->withTrx = true;
      const double qty = line[lineFields.qty];
      Figures& f = item->rc[static_cast<size_t>(rc)];
      f.Qty += qty;
      f.Gross += qty * line[lineFields.rawPrice];
      f.Net += qty * line[lineFields.pricePaid];
    }
    // Discounts lower net in the check's centre but never set withTrx, so an item with only
    // discount lines gets no rows.
    if (!month.HasDetail(1)) return;
    DetailTable& discounts = month.Detail(1);
    for (uint32_t rec : discounts.RowsOf(bill)) {
      const RowView row = discounts.Row(rec);
      if (ItemFigures* item = ItemOf(row[discountFields.refNo], month, "IDSC"))
        item->rc[static_cast<size_t>(rc)].Net -= row[discountFields.amount];
    }
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, *menu_, centres_, figures_); }

 private:
  // The lists of the run, in this order.
  static constexpr int kCentresList = 0, kPagesList = 1, kMenuList = 2;

  // The item entry of line `ref`, or null when the line counts nowhere (warned) or is not chosen.
  ItemFigures* ItemOf(int32_t ref, const MonthTables& month, const char* prefix) {
    // Unselected items are skipped silently, and an item off the branch's menu is warned about. A
    // group the filter rejects is skipped without a warning.
    if (!module_.items_.Counts(ref) || !ItemOnMenu(ref, *menu_, month, prefix, warnings_)) return nullptr;
    if (!module_.groups_.Counts(menu_->Item(ref).group)) return nullptr;
    ItemFigures& item = figures_[static_cast<size_t>(ref)];
    // The per-centre figures are sized on first use, matching this branch's centre count.
    if (item.rc.empty()) item.rc.resize(centres_.size());
    return &item;
  }

  // Made when the branch starts: only the branches being worked hold them.
  std::optional<MenuTables> menu_;      // the branch's own
  std::vector<RevenueCentre> centres_;  // slots [1..count] of the branch; [0] unnamed
  std::vector<ItemFigures> figures_;    // [1..7200]
};

std::unique_ptr<FrameModule> TdmItemSalesperRevenueCenter::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmItemSalesperRevenueCenter::WriteBranch(const Branch& branch, const MenuTables& menu,
                                               const std::vector<RevenueCentre>& centres,
                                               const std::vector<ItemFigures>& figures) {
  // try_emplace keeps the first name met for a branch number.
  branchNames_.try_emplace(branch.EST_NO, branch.EST_NAME.trimmed());
  for (size_t j = 1; j < centres.size(); ++j)
    centreNames_.try_emplace({branch.EST_NO, centres[j].RCNo}, centres[j].RCName.trimmed());
  for (int i = 1; i <= kMenuItems; ++i) {
    const ItemFigures& item = figures[static_cast<size_t>(i)];
    if (!item.withTrx) continue;
    const MenuItem& m = menu.Item(i);
    // A Data row is appended each time the branch is merged, even for a repeated branch.
    AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
    SetInts(tblData, {{"GNo", m.group}, {"ItemNo", i}});
    tblData.FieldByName(QStringLiteral("GName")).SetAsString(menu.GroupName(m.group));
    tblData.FieldByName(QStringLiteral("ItemName")).SetAsString(m.name);
    tblData.Post();
    // A branch listed twice gets its revenue-centre rows once.
    if (!written_.insert({branch.EST_NO, i}).second) continue;
    // Centre 0 is skipped, so figures from checks with REV_CENTER 0 appear in no SubData row or
    // roll-up.
    for (size_t j = 1; j < centres.size(); ++j) {
      const Figures& f = item.rc[j];
      const int32_t rcNo = centres[j].RCNo;
      tblSubData.Append();
      SetInts(tblSubData, {{"BranchID", branch.EST_NO}, {"RCNO", rcNo}, {"ItemNo", i}, {"GNo", m.group}});
      tblSubData.FieldByName(QStringLiteral("RCName")).SetAsString(centres[j].RCName);
      SetFigures(tblSubData, "Qty", "Gross", "Net", f);
      tblSubData.Post();
      // Group totals sit inside the written_ guard, so a repeated branch adds into them only once.
      groupTotals_[{branch.EST_NO, m.group, rcNo}].Add(f);
    }
  }
}

void TdmItemSalesperRevenueCenter::WriteRollUps() {
  for (const auto& [key, f] : groupTotals_) {
    const auto& [branch, group, rc] = key;
    tblGroupTotals.Append();
    SetInts(tblGroupTotals, {{"BranchID", branch}, {"GNo", group}, {"RCNO", rc}});
    SetFigures(tblGroupTotals, "Qty", "Gross", "Net", f);
    tblGroupTotals.Post();
    // In key order the first group met is the branch's lowest.
    auto [it, added] = branchTotals_.try_emplace({branch, rc}, group, Figures{});
    // The figures of every group of that branch and centre add up under one key.
    it->second.second.Add(f);
  }
  // A centre number may be named differently in each branch: the total names each name once.
  std::map<int32_t, QStringList> namesOfCentre;
  for (const auto& [key, value] : branchTotals_) {
    const auto name = centreNames_.find(key);
    // A branch and centre pair with no remembered name prints an empty name.
    const QString centreName = name == centreNames_.end() ? QString() : name->second;
    tblBranchTotals.Append();
    SetInts(tblBranchTotals, {{"BranchID", key.first}, {"GNo", value.first}, {"RCNO", key.second}});
    SetFigures(tblBranchTotals, "Qty", "Gross", "Net", value.second);
    tblBranchTotals.FieldByName(QStringLiteral("BranchName")).SetAsString(branchNames_[key.first]);
    tblBranchTotals.FieldByName(QStringLiteral("RCName")).SetAsString(centreName);
    tblBranchTotals.Post();
    // centreTotals_ adds a centre number's figures over all branches, whatever the centre is named
    // in each.
    centreTotals_[key.second].Add(value.second);
    QStringList& names = namesOfCentre[key.second];
    // Empty names are left out and each name appears once. Branches naming centre 2 "Bar", "Bar"
    // and "Terrace" give "Bar / Terrace".
    if (!centreName.isEmpty() && !names.contains(centreName)) names << centreName;
  }
  for (const auto& [rc, f] : centreTotals_) {
    tblTotals.Append();
    SetInts(tblTotals, {{"RCNo", rc}});
    SetFigures(tblTotals, "SumQty", "SumGross", "SumNet", f);
    tblTotals.FieldByName(QStringLiteral("RCName")).SetAsString(namesOfCentre[rc].join(QStringLiteral(" / ")));
    tblTotals.Post();
  }
  // The roll-up tables are indexed for the order the report shows them in.
  tblGroupTotals.SetIndexFieldNames(QStringLiteral("BranchID; GNo"));
  tblBranchTotals.SetIndexFieldNames(QStringLiteral("BranchID; RCNO"));
  tblTotals.SetIndexFieldNames(QStringLiteral("RCNo"));
}

void TdmItemSalesperRevenueCenter::LinkDetails() {
  Report.ClearDetailLinks();
  const QStringList item = {QStringLiteral("BranchID"), QStringLiteral("ItemNo")};
  // Each Data row's SubData rows are those with the same BranchID and ItemNo.
  Report.SetDetailLink(QStringLiteral("SubData"), item, item);
  tblSubData.SetIndexFieldNames(QStringLiteral("BranchID; ItemNo"));
}

std::unique_ptr<TdmReport> MakeItemSalesperRevenueCenter(ReportContext& ctx) { return std::make_unique<TdmItemSalesperRevenueCenter>(ctx); }

}  // namespace orv::reports
