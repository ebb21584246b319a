#include "reports/items/monthly_menu_mix_internal.h"

#include <optional>

#include "data/field.h"
#include "reports/filters/criteria.h"
#include "reports/core/report_context.h"
#include "store/dm_zr.h"

namespace orv::reports {

namespace {

double Share(double part, double whole) { return whole != 0 ? static_cast<double>(static_cast<long double>(part) / whole * 100) : 0; }

}  // namespace

TdmBranchMonthlyMenumix::TdmBranchMonthlyMenumix(ReportContext& ctx)
    : ItemReport(ctx, KindOf(TReports::RNBranchMonthlyMenumix), MenuLoading::EveryBranch) {
  using data::FieldType;
  const QString money = QStringLiteral("#,##0.00");
  gNo_ = &tblData.AddField(QStringLiteral("GNo"), FieldType::Int32);
  gName_ = &tblData.AddField(QStringLiteral("GName"), FieldType::String, 25);
  itemNo_ = &tblData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  itemName_ = &tblData.AddField(QStringLiteral("ItemName"), FieldType::String, 25);
  for (int m = 1; m <= 12; ++m) {
    qty_[m] = &tblData.AddField(QStringLiteral("Qty%1").arg(m), FieldType::Float);
    gross_[m] = &tblData.AddField(QStringLiteral("Gross%1").arg(m), FieldType::Float);
  }
  btotal_ = &tblData.AddField(QStringLiteral("Btotal"), FieldType::Float);
  qty0_ = &tblData.AddField(QStringLiteral("Qty0"), FieldType::Float);
  gross0_ = &tblData.AddField(QStringLiteral("Gross0"), FieldType::Float);
  for (int i = tblData.FieldByName(QStringLiteral("Qty1")).index(); i < tblData.FieldCount(); ++i)
    tblData.field(i).SetDisplayFormat(money);

  // Declared for the template's designer; this report leaves them empty.
  tblSubData.AddField(QStringLiteral("RCNO"), FieldType::Int32);
  tblSubData.AddField(QStringLiteral("RCName"), FieldType::String, 25);
  tblSubData.AddField(QStringLiteral("ItemNo"), FieldType::Int32);
  for (const char* f : {"Qty", "Gross", "Net"}) tblSubData.AddField(QLatin1String(f), FieldType::Float);
  tblTotals.AddField(QStringLiteral("RCNo"), FieldType::Int32);
  for (const char* f : {"SumQty", "SumGross", "SumNet"}) tblTotals.AddField(QLatin1String(f), FieldType::Float);
  LoadTemplate();
}

void TdmBranchMonthlyMenumix::CollectDataExecute(const CollectionRun& run) {
  items_ = NumberChoice(ctx_.dm.tblFilters, kCritItems, NumberChoice::EmptyRow::NoNumber);
  groups_ = NumberChoice(ctx_.dm.tblFilters, kCritMenuGroups, NumberChoice::EmptyRow::NoNumber);
  tblData.SetIndexFieldNames(QStringLiteral("BranchID; GNo; ItemNo"));

  FrameParameters params;
  // Pay types 4 and 5 never count, voids do; zero checks only when asked for.
  params.sales.payTypesOut = {4, 5};
  params.salesFields = sales_.list;
  params.detailTables = {SaleLinesTable(lines_.list)};
  params.trimBranchName = false;
  params.progressMonth = ProgressMonth::MonthYearDigits;
  Walk year = Walk::Over(run.periods.first);
  year.sessions = SessionRule::None;
  year.months = MonthsWalked::YearOfPeriodStart;
  params.listTables = MenuTables::Lists();
  RunFrame(run, std::move(params), {year}, *this);
}

class TdmBranchMonthlyMenumix::BranchWork : public BranchWorkOf<TdmBranchMonthlyMenumix> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void BranchStarted(const Branch& branch) override {
    menu_.emplace(MenuLoading::EveryBranch);
    menu_->ReadBranchLists(branch, branch.List(kPagesList), branch.List(kMenuList), warnings_);
    items12_.assign(kMenuItems + 1, ItemMonths{});
  }

  void CheckRead(const RowView& check, MonthTables& month) override {
    const auto m = static_cast<size_t>(month.month);
    CountSaleLines(check, module_.sales_.billNo, module_.lines_, month, module_.items_, module_.groups_, *menu_,
                   MenuMatch::ListedOnly, warnings_, [&](int32_t ref, double qty) {
                     ItemMonths& item = items12_[static_cast<size_t>(ref)];
                     item.withTrx = true;
                     item.qty[m] += qty;
                     monthTotals_[m] += qty;
                   });
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, *menu_, items12_, monthTotals_); }

 private:
  static constexpr int kPagesList = 0, kMenuList = 1;  // MenuTables::Lists()
  std::optional<MenuTables> menu_;   // the branch's own, made when it starts
  std::vector<ItemMonths> items12_;  // [1..7200], made when the branch starts
  Months monthTotals_{};             // counted quantity of the branch
};

std::unique_ptr<FrameModule> TdmBranchMonthlyMenumix::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmBranchMonthlyMenumix::WriteBranch(const Branch& branch, const MenuTables& menu,
                                          const std::vector<ItemMonths>& items, const Months& monthTotals) {
  double branchTotal = 0;
  for (int m = 1; m <= 12; ++m) branchTotal += monthTotals[static_cast<size_t>(m)];
  for (int i = 1; i <= kMenuItems; ++i) {
    const ItemMonths& item = items[static_cast<size_t>(i)];
    if (!item.withTrx) continue;
    const MenuItem& m = menu.Item(i);
    AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
    gNo_->SetAsInteger(m.group);
    gName_->SetAsString(menu.GroupName(m.group));
    itemNo_->SetAsInteger(i);
    itemName_->SetAsString(m.name);
    double year = 0;
    for (size_t k = 1; k <= 12; ++k) {
      qty_[k]->SetAsFloat(item.qty[k]);
      gross_[k]->SetAsFloat(Share(item.qty[k], monthTotals[k]));
      year += item.qty[k];
    }
    btotal_->SetAsFloat(branchTotal);
    qty0_->SetAsFloat(year);
    gross0_->SetAsFloat(Share(year, branchTotal));
    tblData.Post();
  }
}

std::unique_ptr<TdmReport> MakeBranchMonthlyMenumix(ReportContext& ctx) { return std::make_unique<TdmBranchMonthlyMenumix>(ctx); }

}  // namespace orv::reports
