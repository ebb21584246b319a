#pragma once
// TdmBranchDetailDiscounts, the module behind branch_detail_discounts.h: its fields and what it
// keeps while it collects, for its source file and its tests (callers make it through
// branch_detail_discounts.h).
#include <QDate>
#include <map>
#include <vector>

#include "reports/discounts/branch_detail_discounts.h"
#include "reports/core/dataset_source.h"
#include "reports/discounts/discount_report.h"

namespace orv::reports {

class TdmBranchDetailDiscounts : public DiscountReport {
 public:
  // DataModuleCreate: the base step, the module's fields and its two datasets
  // "BranchDetailDiscountsData" (orders) and "BranchDetailDiscountsSubData" (their lines),
  // then "BranchDetailDiscounts.fr3".
  explicit TdmBranchDetailDiscounts(ReportContext& ctx);

 protected:
  // Runs the frame over the report period; each branch's orders and lines become its rows.
  void CollectDataExecute(const CollectionRun& run) override;
  // Re-applies tblSubData's view (order, a master range a view set) when the order row moves.
  void tblDataAfterScroll() override;
  // The detail lines under the order row with the same BranchID and OrderNo.
  void LinkDetails() override;

 private:
  // The values of an order or detail row a kind of line gives.
  struct Line {
    int32_t serverNo = 0;
    double qty = 0, price = 0, rawPrice = 0;
    QString item, discountType;
  };
  struct Order {
    QDate sendDate;
    QString sendTime;
    Line first;  // of the check's first discounted line or coupon
    std::vector<Line> details;
    std::map<QString, size_t> coupons;  // coupon label -> its detail line
  };
  // The check being read.
  struct Check {
    int32_t billNo, waiter, discType;
    double discount;
    std::optional<xb::Date> date;
    QString sendTime;
  };

  using Orders = std::map<int32_t, Order>;  // by OrderNo
  // One branch's orders with its menu, kept apart until its rows are written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const Orders& orders);

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO"), waiter = list.Int("WAITER"), discType = list.Int("DISC_TYPE");
    NumberField discount = list.Number("DISCOUNT");
    DateField date = list.Date("DATE");
    TextField sendTime = list.Text("SEND_TIME");
  };
  struct LineFields {  // SDETmmyy
    FieldList list;
    IntField discNo = list.Int("DISC_NO"), refNo = list.Int("REF_NO"), empNo = list.Int("EMP_NO");
    NumberField quantity = list.Number("QUANTY"), pricePaid = list.Number("PRICE_PAID"),
                rawPrice = list.Number("RAW_PRICE"), discAdj = list.Number("DISC_ADJ"),
                itemAdj = list.Number("ITEM_ADJ");
  };
  struct CouponUseFields {  // DSCmmyy
    FieldList list;
    IntField discNo = list.Int("DISC_NO"), couRec = list.Int("COU_REC");
    NumberField amount = list.Number("DISC_AMT");
  };
  struct CouponItemFields {  // IDSCmmyy
    FieldList list;
    IntField refNo = list.Int("REF_NO"), couRec = list.Int("COU_REC");
  };
  struct MenuFields {
    FieldList list;
    IntField refNo = list.Int("REF_NO");
    TextField descript = list.Text("DESCRIPT");
  };
  static constexpr int kLines = 0, kCouponUses = 1, kCouponItems = 2;  // detail tables, in this order
  static constexpr int kMenu = 0;                                      // lists beyond the discount lists

  const SalesFields sales_;
  const LineFields lines_;
  const CouponUseFields couponUses_;
  const CouponItemFields couponItems_;
  const MenuFields menuFields_;

  DatasetSource ordersSource_{QStringLiteral("BranchDetailDiscountsData"), tblData};
  DatasetSource linesSource_{QStringLiteral("BranchDetailDiscountsSubData"), tblSubData};
  data::Field *sendDate_, *sendTime_, *orderNo_, *serverNo_, *qty_, *price_, *rawPrice_, *item_, *discountType_;
  data::Field *subBranchId_, *subOrderNo_, *subServerNo_, *subQty_, *subItem_, *subPrice_, *subRawPrice_,
      *subDiscountType_;
};

}  // namespace orv::reports
