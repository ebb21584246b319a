#include "reports/sales/cash_tray_summary_internal.h"

#include <algorithm>

#include "data/field.h"
#include "reports/core/fixed_table.h"
#include "reports/core/report_context.h"
#include "reports/core/run_warnings.h"
#include "store/common.h"

namespace orv::reports {

namespace {

// Checks of these pay types count with their own total; their payment rows are not read.
bool CountedByCheck(int payType) { return payType == 4 || payType == 5; }

enum YearTable { kDrawers, kLogins };

}  // namespace

TdmCashTraySummary::TdmCashTraySummary(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNCashTraySummary)) {
  using data::FieldType;
  auto money = [&](const char* name) {
    data::Field* f = &tblData.AddField(QLatin1String(name), FieldType::Float);
    f->SetDisplayFormat(QStringLiteral("#,##0.00"));
    return f;
  };
  tip_ = money("TipAmt");
  cashDecl_ = money("Cash_Decl");
  nonDecl_ = money("Non_Decl");
  startCash_ = money("Start_Cash");
  cashPouts_ = money("CASH_POUTS");
  cashPins_ = money("CASH_PINS");
  tipFees_ = money("TipFees");
  cashBack_ = money("Cash_Back");
  moneyDrop_ = money("Money_Drop");
  empPouts_ = money("EMP_POUTS");
  for (int i = 0; i < kPayTypes; ++i) {
    pmt_[i] = money(QStringLiteral("PMT%1").arg(i + 1).toLatin1().constData());
    qty_[i] = &tblData.AddField(QStringLiteral("QTY%1").arg(i + 1), FieldType::Int32);
  }
  LoadTemplate();
}

void TdmCashTraySummary::CollectDataExecute(const CollectionRun& run) {
  warnings_ = &run.warnings;
  FrameParameters params;
  params.sales.payTypesOut = {0};
  // No revenue-centre choice is offered, but a user still sees only the centres allowed.
  params.sales.revenueCentres = RevenueCentres::RightsOnly;
  params.salesFields = sales_.list;
  params.detailTables = {{"PMT", payments_.list}};
  // Drawers and logins belong to no revenue centre: their totals hold the takings of every
  // centre, so a user who may not see all of them does not get them.
  if (RightsCoverEveryRevCenter())
    params.yearTables = {{"DRAW", "SESSION_NO", drawers_.list}, {"LOGIN", "IN_SESS", logins_.list}};
  else
    run.warnings.General(QStringLiteral("The drawer and login totals are left out: they hold the takings of every "
                                        "revenue centre, and your level does not allow all of them."));
  params.trimBranchName = false;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  frame.Run(*this, {Walk::Over(run.periods.first)});
}

bool TdmCashTraySummary::RightsCoverEveryRevCenter() const {
  if (!options().revCenterRights) return true;
  const std::vector<store::TRevCenterMember>& known = ctx_.session.VarrRevCenters;
  return !known.empty() && std::all_of(known.begin(), known.end(), [this](const store::TRevCenterMember& rc) {
    return options().RevCenterAllowed(rc.RevCenter);
  });
}

void TdmCashTraySummary::BranchStarted(const Branch&) { rec_ = TDataRec{}; }

void TdmCashTraySummary::AddToSlot(int payType, double amount) {
  rec_.PMT[static_cast<size_t>(payType - 1)] += amount;
  ++rec_.QTY[static_cast<size_t>(payType - 1)];
}

void TdmCashTraySummary::CheckRead(const RowView& check, MonthTables& month) {
  const int32_t payType = check[sales_.payType];
  if (CountedByCheck(payType)) {
    AddToSlot(payType, check[sales_.total]);
    return;
  }
  DetailTable& payments = month.Detail(0);
  for (uint32_t recno : payments.RowsOf(check[sales_.billNo])) {
    const RowView pay = payments.Row(recno);
    rec_.Tip += pay[payments_.tipAmt];
    rec_.TipFees += pay[payments_.discRate];
    rec_.CashBack += pay[payments_.cashBack];
    // Void, house-account and staff-meal payments belong to no slot; a number past the
    // slots is a fault of the branch's data.
    const int32_t q = pay[payments_.payType];
    if (q == 0 || CountedByCheck(q)) continue;
    if (InFixedTable(*warnings_, month.branch, MonthFile(month, "PMT"), "PAY_TYPE", q, 1, kPayTypes))
      AddToSlot(q, pay[payments_.baseAmt]);
  }
}

void TdmCashTraySummary::YearRowRead(const RowView& row, int table, const BranchWalk&) {
  if (table == kDrawers) {
    rec_.CashDecl += row[drawers_.cashDecl];
    rec_.NonDecl += row[drawers_.nonDecl];
    rec_.StartCash += row[drawers_.startCash];
    rec_.CashPout += row[drawers_.cashPouts];
    rec_.CashPin += row[drawers_.cashPins];
  } else {
    rec_.MoneyDrop += row[logins_.moneyDrop];
    rec_.EmpPout += row[logins_.poRecv];
  }
}

void TdmCashTraySummary::BranchFinished(const Branch& branch) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  const std::pair<data::Field*, double> sums[] = {{tip_, rec_.Tip},
                                                  {cashDecl_, rec_.CashDecl},
                                                  {nonDecl_, rec_.NonDecl},
                                                  {startCash_, rec_.StartCash},
                                                  {cashPouts_, rec_.CashPout},
                                                  {cashPins_, rec_.CashPin},
                                                  {tipFees_, rec_.TipFees},
                                                  {cashBack_, rec_.CashBack},
                                                  {moneyDrop_, rec_.MoneyDrop},
                                                  {empPouts_, rec_.EmpPout}};
  for (const auto& [field, value] : sums) field->SetAsFloat(value);
  for (size_t i = 0; i < kPayTypes; ++i) {
    pmt_[i]->SetAsFloat(rec_.PMT[i]);
    qty_[i]->SetAsInteger(rec_.QTY[i]);
  }
  tblData.Post();
}

std::unique_ptr<TdmReport> MakeCashTraySummary(ReportContext& ctx) { return std::make_unique<TdmCashTraySummary>(ctx); }

}  // namespace orv::reports
