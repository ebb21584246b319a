/*
 * Builds the cash tray summary: per branch, twenty pay-type slots with amount and count, the
 * payments' tips, fees and cash back, and drawer and login sums. The collection frame reads each
 * check of the period with its PMT payment rows. It reads the yearly DRAW and LOGIN tables only
 * when the user's revenue-centre rights cover every centre. One BranchWork per branch adds all of
 * these into a TDataRec, which WriteBranch turns into one tblData row.
 */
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

// These values are the positions of the DRAW and LOGIN entries in params.yearTables, which
// YearRowRead receives as its table number.
enum YearTable { kDrawers, kLogins };

}  // namespace

TdmCashTraySummary::TdmCashTraySummary(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNCashTraySummary)) {
  using data::FieldType;
  // Each money field is a Float shown with two decimals.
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
  // Names run PMT1..PMT20 and QTY1..QTY20, so pmt_[i] and qty_[i] belong to pay type i + 1.
  for (int i = 0; i < kPayTypes; ++i) {
    pmt_[i] = money(QStringLiteral("PMT%1").arg(i + 1).toLatin1().constData());
    qty_[i] = &tblData.AddField(QStringLiteral("QTY%1").arg(i + 1), FieldType::Int32);
  }
  LoadTemplate();
}

void TdmCashTraySummary::CollectDataExecute(const CollectionRun& run) {
  FrameParameters params;
  params.sales.payTypesOut = {0};
  // No revenue-centre choice is offered, but a user still sees only the centres allowed.
  params.sales.revenueCentres = RevenueCentres::RightsOnly;
  params.salesFields = sales_.list;
  // The first detail table, which BranchWork reads as month.Detail(0).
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
  // With no revenue-centre rights in the run, every centre counts as allowed.
  if (!options().revCenterRights) return true;
  const std::vector<store::TRevCenterMember>& known = ctx_.session.VarrRevCenters;
  // An empty list of known centres proves nothing, so it gives false and the drawer and login
  // tables are left out.
  return !known.empty() && std::all_of(known.begin(), known.end(), [this](const store::TRevCenterMember& rc) {
    return options().RevCenterAllowed(rc.RevCenter);
  });
}

class TdmCashTraySummary::BranchWork : public BranchWorkOf<TdmCashTraySummary> {
 public:
  using BranchWorkOf::BranchWorkOf;

  void CheckRead(const RowView& check, MonthTables& month) override {
    const SalesFields& s = module_.sales_;
    const PaymentFields& p = module_.payments_;
    const int32_t payType = check[s.payType];
    // Pay types 4 and 5 put the whole check total into their slot and count the check, not its
    // payments.
    if (CountedByCheck(payType)) {
      AddToSlot(payType, check[s.total]);
      return;
    }
    DetailTable& payments = month.Detail(0);
    // Every payment row of the bill adds its tip, DISC_RATE and cash back whatever its pay type;
    // only the slot depends on the type.
    for (uint32_t recno : payments.RowsOf(check[s.billNo])) {
      const RowView pay = payments.Row(recno);
      rec_.Tip += pay[p.tipAmt];
      rec_.TipFees += pay[p.discRate];
      rec_.CashBack += pay[p.cashBack];
      // Void, house-account and staff-meal payments belong to no slot; a number past the
      // slots is a fault of the branch's data.
      const int32_t q = pay[p.payType];
      if (q == 0 || CountedByCheck(q)) continue;
      // Only a pay type that InFixedTable accepts within 1..kPayTypes reaches a slot, so a payment
      // of type 3 with BASE_AMT 12.50 adds 12.50 to PMT[2] and 1 to QTY[2].
      if (InFixedTable(warnings_, month.branch, MonthFile(month, "PMT"), "PAY_TYPE", q, 1, kPayTypes))
        AddToSlot(q, pay[p.baseAmt]);
    }
  }

  void YearRowRead(const RowView& row, int table, const BranchWalk&) override {
    const DrawerFields& d = module_.drawers_;
    const LoginFields& l = module_.logins_;
    // Any table number other than kDrawers is read as a login row.
    if (table == kDrawers) {
      rec_.CashDecl += row[d.cashDecl];
      rec_.NonDecl += row[d.nonDecl];
      rec_.StartCash += row[d.startCash];
      rec_.CashPout += row[d.cashPouts];
      rec_.CashPin += row[d.cashPins];
    } else {
      rec_.MoneyDrop += row[l.moneyDrop];
      rec_.EmpPout += row[l.poRecv];
    }
  }

  void BranchFinished(const Branch& branch) override { module_.WriteBranch(branch, rec_); }

 private:
  // Slot payType - 1; callers pass only 4, 5 or a type already checked to lie in 1..20, so the
  // index stays within the arrays.
  void AddToSlot(int payType, double amount) {
    rec_.PMT[static_cast<size_t>(payType - 1)] += amount;
    ++rec_.QTY[static_cast<size_t>(payType - 1)];
  }

  TDataRec rec_;
};

std::unique_ptr<FrameModule> TdmCashTraySummary::NewBranchWork(RunWarnings& warnings) {
  return std::make_unique<BranchWork>(*this, warnings);
}

void TdmCashTraySummary::WriteBranch(const Branch& branch, const TDataRec& rec) {
  AppendBranchRow(branch.CEN_NO, branch.EST_NO, branch.EST_NAME);
  const std::pair<data::Field*, double> sums[] = {{tip_, rec.Tip},
                                                  {cashDecl_, rec.CashDecl},
                                                  {nonDecl_, rec.NonDecl},
                                                  {startCash_, rec.StartCash},
                                                  {cashPouts_, rec.CashPout},
                                                  {cashPins_, rec.CashPin},
                                                  {tipFees_, rec.TipFees},
                                                  {cashBack_, rec.CashBack},
                                                  {moneyDrop_, rec.MoneyDrop},
                                                  {empPouts_, rec.EmpPout}};
  // Each pair ties a sum to its field, so a new sum needs a pair here and a field in the
  // constructor.
  for (const auto& [field, value] : sums) field->SetAsFloat(value);
  for (size_t i = 0; i < kPayTypes; ++i) {
    pmt_[i]->SetAsFloat(rec.PMT[i]);
    qty_[i]->SetAsInteger(rec.QTY[i]);
  }
  tblData.Post();
}

std::unique_ptr<TdmReport> MakeCashTraySummary(ReportContext& ctx) { return std::make_unique<TdmCashTraySummary>(ctx); }

}  // namespace orv::reports
