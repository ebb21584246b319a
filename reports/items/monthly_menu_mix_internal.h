#pragma once
// TdmBranchMonthlyMenumix, the module behind monthly_menu_mix.h: its fields and what it keeps while
// it collects, for its source file and its tests (callers make it through monthly_menu_mix.h).
#include <array>
#include <vector>

#include "reports/items/monthly_menu_mix.h"
#include "reports/items/item_lines.h"
#include "reports/items/item_report.h"

namespace orv::reports {

class TdmBranchMonthlyMenumix : public ItemReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, the module's fields, then "BranchMonthlyMenumix.fr3".
  explicit TdmBranchMonthlyMenumix(ReportContext& ctx);

 protected:
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  // An item of the branch: whether a counted line named it, and its quantity per month [1..12].
  struct ItemMonths {
    bool withTrx = false;
    std::array<double, 13> qty{};
  };

  using Months = std::array<double, 13>;  // [1..12]
  // One branch with its own menu: its items by month, kept apart until its rows are written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the branch's item rows, named from its menu.
  void WriteBranch(const Branch& branch, const MenuTables& menu, const std::vector<ItemMonths>& items,
                   const Months& monthTotals);

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
  };
  const SalesFields sales_;
  const SaleLineFields lines_;

  NumberChoice items_, groups_;

  data::Field *gNo_, *gName_, *itemNo_, *itemName_, *btotal_, *qty0_, *gross0_;
  std::array<data::Field*, 13> qty_{}, gross_{};  // [1..12]
};

}  // namespace orv::reports
