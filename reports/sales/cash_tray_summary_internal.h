#pragma once
// TdmCashTraySummary, the module behind cash_tray_summary.h: its fields and what it keeps while it
// collects, for its source file and its tests (callers make it through cash_tray_summary.h).
#include <array>

#include "reports/sales/cash_tray_summary.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmCashTraySummary : public TdmReport, private BranchWorks {
 public:
  static constexpr int kPayTypes = 20;  // slots 1 .. 20, by pay type number

  // DataModuleCreate: the base step, the module's fields, then "CashTraySummary.fr3".
  explicit TdmCashTraySummary(ReportContext& ctx);

 protected:
  // Runs the frame over the report period with the payments in step and the yearly drawer and
  // login tables. An interactive run reads only the checks of the revenue centres the user may
  // see, and the drawer and login tables only when the user may see every revenue centre.
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  // Per-branch accumulator, cleared at the start of each branch; slot i is pay type i + 1.
  struct TDataRec {
    double Tip = 0, CashDecl = 0, NonDecl = 0, StartCash = 0, CashPout = 0, CashPin = 0, TipFees = 0, CashBack = 0,
           MoneyDrop = 0, EmpPout = 0;
    std::array<double, kPayTypes> PMT{};
    std::array<int32_t, kPayTypes> QTY{};
  };

  // One branch's takings, kept apart until its row is written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const TDataRec& rec);
  // Whether the run's revenue-centre rights allow every centre the console knows.
  bool RightsCoverEveryRevCenter() const;

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO"), payType = list.Int("PAY_TYPE");
    NumberField total = list.Number("TOTAL");
  };
  struct PaymentFields {
    FieldList list;
    IntField payType = list.Int("PAY_TYPE");
    NumberField baseAmt = list.Number("BASE_AMT"), tipAmt = list.Number("TIP_AMT"), discRate = list.Number("DISC_RATE"),
                cashBack = list.Number("CASH_BACK");
  };
  struct DrawerFields {
    FieldList list;
    NumberField cashDecl = list.Number("CASH_DECL"), nonDecl = list.Number("NON_DECL"),
                startCash = list.Number("START_CASH"), cashPouts = list.Number("CASH_POUTS"),
                cashPins = list.Number("CASH_PINS");
  };
  struct LoginFields {
    FieldList list;
    NumberField moneyDrop = list.Number("MONEY_DROP"), poRecv = list.Number("PO_RECV");
  };

  const SalesFields sales_;
  const PaymentFields payments_;
  const DrawerFields drawers_;
  const LoginFields logins_;
  // Fields of tblData, added once, in the order the template and the spreadsheet read them.
  data::Field *tip_, *cashDecl_, *nonDecl_, *startCash_, *cashPouts_, *cashPins_, *tipFees_, *cashBack_, *moneyDrop_,
      *empPouts_;
  std::array<data::Field*, kPayTypes> pmt_{}, qty_{};
};

}  // namespace orv::reports
