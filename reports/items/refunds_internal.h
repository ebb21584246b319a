#pragma once
// TdmRefunds, the module behind refunds.h: its fields and what it keeps while it collects, for its
// source file and its tests (callers make it through refunds.h).
#include <optional>
#include <vector>

#include "reports/items/refunds.h"
#include "reports/items/item_lines.h"
#include "reports/items/item_report.h"

namespace orv::reports {

class TdmRefunds : public ItemReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, the module's fields, then "Refunds.fr3".
  explicit TdmRefunds(ReportContext& ctx);

 protected:
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  // One refunded line as its row shows it; the item's name is read when the branch is written.
  struct Refund {
    std::optional<xb::Date> date;
    QString time;
    int32_t orderNo = 0, itemNo = 0, empNo = 0;
    double qty = 0, amount = 0;
  };
  // One branch's refunded lines, kept apart until they are written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the menu as the policy reads it at this branch, the branch's lines with their item
  // names, then the branch row.
  void WriteBranch(const Branch& branch, const std::vector<Refund>& refunds);

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
    DateField date = list.Date("DATE");
    TextField billTime = list.Text("BILL_TIME");
  };
  // Sale-line tables of earlier years lack ORD_DATE and ORD_TIME: the check's date and time
  // stand in for them.
  struct LineFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
    IntField refNo = list.Int("REF_NO");
    NumberField qty = list.Number("QUANTY");
    NumberField pricePaid = list.Number("PRICE_PAID");
    IntField empNo = list.Int("EMP_NO");
    TextField refund = list.Text("REFUNDFLAG");
    DateField ordDate = list.OptionalDate("ORD_DATE");
    TextField ordTime = list.OptionalText("ORD_TIME");
  };
  const SalesFields sales_;
  const LineFields lines_;

  NumberChoice items_;

  data::Field *branchId_, *orderDate_, *orderTime_, *orderNo_, *qty_, *itemNo_, *itemName_, *amount_, *orderEmpNo_;
};

}  // namespace orv::reports
