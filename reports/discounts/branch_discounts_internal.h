#pragma once
// TdmBranchDiscounts, the module behind branch_discounts.h: its fields and what it keeps while it
// collects, for its source file and its tests (callers make it through branch_discounts.h).
#include <map>
#include <utility>

#include "reports/discounts/branch_discounts.h"
#include "reports/discounts/discount_report.h"

namespace orv::reports {

class TdmBranchDiscounts : public DiscountReport {
 public:
  // DataModuleCreate: the base step, the module's fields, then "BranchDiscounts.fr3".
  explicit TdmBranchDiscounts(ReportContext& ctx);

 protected:
  // Runs the frame over the report period; each branch's bookings become its rows.
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  // One row being booked: Disc_Name and Disc_Type are those of its first use.
  struct Booking {
    QString name;
    int32_t type = 0;
    double amount = 0, pct = 0;
    int32_t trans = 0;
  };

  using Bookings = std::map<std::pair<int32_t, int32_t>, Booking>;  // by (Disc_No, flag)
  // One branch's bookings, kept apart until its rows are written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const Bookings& bookings);

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO"), discType = list.Int("DISC_TYPE");
    NumberField discount = list.Number("DISCOUNT"), discPct = list.Number("DISC_PCT");
  };
  struct CouponUseFields {  // DSCmmyy
    FieldList list;
    IntField discNo = list.Int("DISC_NO"), discType = list.Int("DISC_TYPE");
    NumberField amount = list.Number("DISC_AMT"), pct = list.Number("PCT_AMT");
  };
  struct LineFields {  // SDETmmyy
    FieldList list;
    IntField discNo = list.Int("DISC_NO");
    NumberField quantity = list.Number("QUANTY"), itemAdj = list.Number("ITEM_ADJ");
  };
  static constexpr int kCouponUses = 0, kLines = 1;  // detail tables, in this order

  const SalesFields sales_;
  const CouponUseFields couponUses_;
  const LineFields lines_;
  data::Field *discNo_, *discName_, *discAmt_, *discType_, *discTrans_, *discPct_, *flag_;
};

}  // namespace orv::reports
