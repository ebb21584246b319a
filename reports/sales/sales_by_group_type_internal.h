#pragma once
// TdmSalesByGroupType, the module behind sales_by_group_type.h: its fields and what it keeps while
// it collects, for its source file and its tests (callers make it through sales_by_group_type.h).
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "reports/sales/sales_by_group_type.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmSalesByGroupType : public TdmReport, private BranchWorks {
 public:
  static constexpr int kTaxes = 10;        // tax numbers 1 .. 10
  static constexpr int kGroupTypes = 30;   // group types 1 .. 30
  static constexpr int kMenuGroups = 270;  // menu groups 1 .. 270
  static constexpr int kItemsPerGroup = 30;

  // DataModuleCreate: the base step, the module's fields, then "SalesByGroupType.fr3".
  explicit TdmSalesByGroupType(ReportContext& ctx);

 protected:
  // Runs the frame over the report period with the sale lines and taxes in step, then the
  // totals over every group type seen in any branch.
  void CollectDataExecute(const CollectionRun& run) override;
  // The base link on BranchID, the detail rows ordered by branch and group type.
  void LinkDetails() override;

 private:
  // One group type of the branch being read (slot k - 1 is group type k).
  struct TSubData {
    QString GTName;
    double Qty = 0, Gross = 0, Net = 0;
  };

  using Taxes = std::array<double, kTaxes>;  // by tax number
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the branch row with its taxes, its group types' detail rows, and their figures into the totals.
  void WriteBranch(const Branch& branch, const Taxes& tax, const std::vector<TSubData>& groupTypes);
  void AppendTotals();

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO"), payType = list.Int("PAY_TYPE");
  };
  struct LineFields {
    FieldList list;
    IntField refNo = list.Int("REF_NO");
    NumberField quanty = list.Number("QUANTY"), rawPrice = list.Number("RAW_PRICE"),
                pricePaid = list.Number("PRICE_PAID");
  };
  struct TaxFields {
    FieldList list;
    IntField taxNo = list.Int("TAX_NO");
    NumberField taxAmt = list.Number("TAX_AMT");
  };
  struct PageTypeFields {
    FieldList list;
    TextField desc = list.Text("PAGE_DESC");
  };
  struct PageFields {
    FieldList list;
    IntField pageType = list.Int("PAGE_TYPE");
  };

  const SalesFields sales_;
  const LineFields lines_;
  const TaxFields taxes_;
  const PageTypeFields pageTypes_;
  const PageFields pages_;
  std::set<std::pair<int32_t, int32_t>> written_;  // (BranchID, GTNo) of the detail rows
  struct Sums {
    QString name;  // the first branch's name for the number
    double qty = 0, gross = 0, net = 0;
  };
  std::map<int32_t, Sums> totals_;  // by group-type number, over all branches
  std::array<data::Field*, kTaxes> taxFields_{};
  data::Field *subBranchId_, *gtNo_, *gtName_, *qty_, *gross_, *net_;
  data::Field *totGtNo_, *totName_, *sumQty_, *sumGross_, *sumNet_;
};

}  // namespace orv::reports
