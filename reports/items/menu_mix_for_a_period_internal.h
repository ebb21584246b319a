#pragma once
// TdmMenumixforaperiod, the module behind menu_mix_for_a_period.h: its fields and what it keeps
// while it collects, for its source file and its tests (callers make it through
// menu_mix_for_a_period.h).
#include <vector>

#include "reports/items/menu_mix_for_a_period.h"
#include "reports/items/item_lines.h"
#include "reports/items/item_report.h"

namespace orv::reports {

// Every branch's lines are matched to the first branch's menu as they are read: that menu is
// read with the first branch's row, before any branch is worked, and the branches are then
// worked at once.
class TdmMenumixforaperiod : public ItemReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, the module's fields and datasets, then "Menumixforaperiod.fr3".
  explicit TdmMenumixforaperiod(ReportContext& ctx);

  data::MemDataset tbTotalsBranch{QStringLiteral("tbTotalsBranch")};  // "frxDBtotalsBranch"

  static constexpr int kNameWidth = 25;  // group and branch names

 protected:
  void CollectDataExecute(const CollectionRun& run) override;
  // Each item's branch rows under it (ItemNo).
  void LinkDetails() override;
  void ReleaseItems() noexcept override;

 private:
  // One branch's counted quantities, kept until the grand total is known.
  struct BranchMix {
    int32_t estNo = 0;
    QString name;
    double total = 0;
    std::vector<double> qty;  // [1..7200]
  };

  // One branch's lines counted against the first branch's menu.
  class BranchWork;
  void BranchRowRead(const Branch& branch, RunWarnings& warnings) override;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteRows();

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
  };
  const SalesFields sales_;
  const SaleLineFields lines_;

  NumberChoice items_, groups_;
  std::vector<BranchMix> branches_;  // in walk order, each added when its branch is finished
  bool firstBranch_ = true;
  int32_t firstCoId_ = 0, firstEstNo_ = 0;
  QString firstName_;

  DatasetSource totalsBranchSource_{QStringLiteral("frxDBtotalsBranch"), tbTotalsBranch};
};

}  // namespace orv::reports
