#pragma once
// TBranchDiscountsTypesSummaryData, the module behind discount_types_summary.h: its fields and what
// it keeps while it collects, for its source file and its tests (callers make it through
// discount_types_summary.h).
#include <map>
#include <utility>

#include "reports/discounts/discount_types_summary.h"
#include "reports/discounts/discount_report.h"

namespace orv::reports {

class TBranchDiscountsTypesSummaryData : public DiscountReport {
 public:
  // DiscountType keeps the first characters of a row's text; DiscountLabel keeps it whole
  // (a list's name and the kind after it).
  static constexpr int kDiscountTypeWidth = 20;
  static constexpr int kDiscountLabelWidth = 80;

  // DataModuleCreate: the base step, the module's fields, then "BranchDiscountsTypesSummary.fr3".
  explicit TBranchDiscountsTypesSummaryData(ReportContext& ctx);

 protected:
  // Runs the frame over the report period; each branch's bookings become its rows.
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  struct Booking {
    QString text;  // DiscountType: that of the first use
    double net = 0, gross = 0;
  };

  using Bookings = std::map<std::pair<int32_t, int32_t>, Booking>;  // by (DiscNo, flag)
  // One branch's bookings, kept apart until its rows are written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const Bookings& bookings);

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO"), discType = list.Int("DISC_TYPE");
    NumberField discount = list.Number("DISCOUNT");
  };
  struct CouponUseFields {  // DSCmmyy
    FieldList list;
    IntField discNo = list.Int("DISC_NO");
    NumberField amount = list.Number("DISC_AMT");
  };
  struct LineFields {  // SDETmmyy
    FieldList list;
    IntField discNo = list.Int("DISC_NO");
    NumberField quantity = list.Number("QUANTY"), pricePaid = list.Number("PRICE_PAID"),
                rawPrice = list.Number("RAW_PRICE"), discAdj = list.Number("DISC_ADJ"),
                itemAdj = list.Number("ITEM_ADJ");
  };
  static constexpr int kCouponUses = 0, kLines = 1;  // detail tables, in this order

  const SalesFields sales_;
  const CouponUseFields couponUses_;
  const LineFields lines_;
  data::Field *price_, *rawPrice_, *discountType_, *discountLabel_, *discNo_, *flag_;
};

}  // namespace orv::reports
