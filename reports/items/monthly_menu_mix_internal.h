#pragma once
// TdmBranchMonthlyMenumix, the module behind monthly_menu_mix.h: its fields and what it keeps while
// it collects, for its source file and its tests (callers make it through monthly_menu_mix.h).
#include <array>
#include <vector>

#include "reports/items/monthly_menu_mix.h"
#include "reports/items/item_lines.h"
#include "reports/items/item_report.h"

namespace orv::reports {

class TdmBranchMonthlyMenumix : public ItemReport {
 public:
  // DataModuleCreate: the base step, the module's fields, then "BranchMonthlyMenumix.fr3".
  explicit TdmBranchMonthlyMenumix(ReportContext& ctx);

 protected:
  void CollectDataExecute(const CollectionRun& run) override;
  void ReleaseItems() noexcept override;

 private:
  // An item of the branch: whether a counted line named it, and its quantity per month [1..12].
  struct ItemMonths {
    bool withTrx = false;
    std::array<double, 13> qty{};
  };

  void BranchStarted(const Branch& branch) override;
  void CheckRead(const RowView& check, MonthTables& month) override;
  void BranchFinished(const Branch& branch) override;

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
  };
  const SalesFields sales_;
  const SaleLineFields lines_;

  NumberChoice items_, groups_;
  std::vector<ItemMonths> items12_;   // [1..7200] of the branch
  std::array<double, 13> monthTotals_{};  // [1..12] counted quantity of the branch

  data::Field *gNo_, *gName_, *itemNo_, *itemName_, *btotal_, *qty0_, *gross0_;
  std::array<data::Field*, 13> qty_{}, gross_{};  // [1..12]
};

}  // namespace orv::reports
