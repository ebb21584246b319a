#pragma once
// TdmItemSalesperRevenueCenter, the module behind item_sales_per_revenue_centre.h: its fields and
// what it keeps while it collects, for its source file and its tests (callers make it through
// item_sales_per_revenue_centre.h).
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "reports/items/item_sales_per_revenue_centre.h"
#include "reports/items/item_lines.h"
#include "reports/items/item_report.h"
#include "reports/core/revenue_centre_list.h"

namespace orv::reports {

class TdmItemSalesperRevenueCenter : public ItemReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, the module's fields and datasets, then "ItemsalesperRevCenter.fr3".
  explicit TdmItemSalesperRevenueCenter(ReportContext& ctx);

  static constexpr int kBranchNameWidth = 30;   // EST_NAME
  static constexpr int kCentreNameWidth = 25;   // RC_NAME
  static constexpr int kCentreNamesWidth = 80;  // a centre's names over all branches

  data::MemDataset tblGroupTotals{QStringLiteral("tblGroupTotals")};    // "tblGroupTotalsfrxDBDataset"
  data::MemDataset tblBranchTotals{QStringLiteral("tblBranchTotals")};  // "tbliBranchTotalsfrxDBDataset"

 protected:
  void CollectDataExecute(const CollectionRun& run) override;
  // Revenue-centre rows under their branch's item row (BranchID and ItemNo), the branch and
  // group roll-ups under the branch (BranchID): links on several fields, set here.
  void LinkDetails() override;

 private:
  struct Figures {
    double Qty = 0, Gross = 0, Net = 0;
    void Add(const Figures& o) { Qty += o.Qty, Gross += o.Gross, Net += o.Net; }
  };
  struct RevenueCentre {
    int32_t RCNo = 0;
    QString RCName;
  };
  // An item of the branch: whether it sold, and its figures per revenue-centre slot [0..count].
  struct ItemFigures {
    bool withTrx = false;
    std::vector<Figures> rc;
  };

  // One branch with its own menu and centres: its items' figures per centre, kept apart until
  // its rows are written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the branch's item rows (named from its menu), their centre rows, and the roll-ups.
  void WriteBranch(const Branch& branch, const MenuTables& menu, const std::vector<RevenueCentre>& centres,
                   const std::vector<ItemFigures>& figures);
  void WriteRollUps();

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
    IntField revCenter = list.Int("REV_CENTER");
  };
  const SalesFields sales_;
  const SaleLineFields lines_;
  const ItemDiscountFields discounts_;
  const RevCentFields revCent_;

  // Working data of one run.
  NumberChoice items_, groups_;
  std::set<std::pair<int32_t, int32_t>> written_;  // (BranchID, ItemNo) with revenue-centre rows
  // Roll-ups in key order: (branch, group, centre), (branch, centre) with its first group, centre.
  std::map<std::tuple<int32_t, int32_t, int32_t>, Figures> groupTotals_;
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, Figures>> branchTotals_;
  std::map<int32_t, Figures> centreTotals_;
  std::map<int32_t, QString> branchNames_;                   // by BranchID, trimmed
  std::map<std::pair<int32_t, int32_t>, QString> centreNames_;  // (BranchID, RCNo), trimmed

  DatasetSource groupTotalsSource_{QStringLiteral("tblGroupTotalsfrxDBDataset"), tblGroupTotals};
  DatasetSource branchTotalsSource_{QStringLiteral("tbliBranchTotalsfrxDBDataset"), tblBranchTotals};
};

}  // namespace orv::reports
