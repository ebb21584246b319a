#pragma once
// The menu tables of the item reports: group names from a branch's PAGES.DBF and items (name and
// group) from its MENU.DBF, both numbered by live-row position: item i is the i-th live row of
// MENU.DBF, group n the n-th of PAGES.DBF; the table's own REF_NO and PAGE_NUM columns do not
// number them. The sale lines' REF_NO and the items' PAGE_NUM index these fixed tables (7200
// items, 270 groups); rows past the bounds are not read (a run warning says so). Which branch
// folders they come from is the module's loading policy.
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "reports/core/collection_frame.h"

namespace orv::data {
class Dataset;
}

namespace orv::reports {

struct Branch;
class CollectionFrame;
class RunWarnings;

inline constexpr int kMenuItems = 7200;
inline constexpr int kMenuGroups = 270;

enum class MenuLoading {
  UntilFirstMenu,  // items from the first branch whose folder has MENU.DBF; until then each
                   // branch's group names are read over the earlier ones (item sales, comparison)
  EveryBranch,     // emptied and read again at every branch (per revenue centre, monthly mix)
  CompanyChange,   // item names only, read again at each branch whose company differs from the
                   // previous branch's (refunds)
  FirstBranch,     // from the first branch's folder only (menu mix for a period)
};

struct MenuItem {
  QString name;         // trimmed DESCRIPT; empty for an entry no row filled
  int32_t group = 0;    // PAGE_NUM; 0 for an entry no row filled
  bool listed = false;  // a MENU.DBF row filled the entry
};

class MenuTables {
 public:
  explicit MenuTables(MenuLoading loading);

  // Called at the start of every branch in walk order: reads the branch's PAGES.DBF and
  // MENU.DBF through `frame` when the policy asks (a missing list is a warning and leaves the
  // tables as the policy says). `frame` and `warnings` are used only during the call.
  void BranchStarted(CollectionFrame& frame, const Branch& branch, RunWarnings& warnings);
  // The lists a branch's own menu comes from (PAGES.DBF, then MENU.DBF), for a module that reads
  // them with the branch's other lists (FrameParameters::listTables), so a thread of the frame
  // reads them with the branch.
  static std::vector<ListTableSpec> Lists();
  // The tables emptied and filled from `pages` and `menu`, the branch's lists read by Lists()
  // (EveryBranch).
  void ReadBranchLists(const Branch& branch, const ListTable& pages, const ListTable& menu, RunWarnings& warnings);

  static bool ItemInRange(int64_t i) { return i >= 1 && i <= kMenuItems; }
  static bool GroupInRange(int64_t n) { return n >= 1 && n <= kMenuGroups; }
  // Item i (REQUIRES ItemInRange(i)).
  const MenuItem& Item(int64_t i) const { return items_[static_cast<size_t>(i)]; }
  // Group name n; empty outside 1..270 and for an entry no row filled.
  const QString& GroupName(int64_t n) const;
  // Entries filled by the last MENU.DBF read (0 before any).
  int itemsListed() const { return itemsListed_; }

 private:
  void ReadPages(const ListTable& pages, const Branch& branch, RunWarnings& warnings);
  // Returns false when the branch has no readable MENU.DBF (the items are then unchanged).
  bool ReadMenu(const ListTable& menu, const Branch& branch, RunWarnings& warnings);
  void Clear();

  MenuLoading loading_;
  std::vector<QString> groups_;  // [1..270]; [0] empty
  std::vector<MenuItem> items_;  // [1..7200]; [0] empty
  bool itemsLoaded_ = false;
  int itemsListed_ = 0;
  bool firstBranch_ = true;
  int32_t company_ = 0;  // CEN_NO of the previous branch
};

// The "Items" or "Menu Groups" criterion of a run: which numbers count.
class NumberChoice {
 public:
  // What a row whose value is empty means: no number (item sales, the menu mixes, per revenue
  // centre) or every number (the comparison and refunds, whose empty condition selects all).
  enum class EmptyRow { NoNumber, EveryNumber };
  // Reads the row `name` of `criteria`: missing, every number counts. Throws CriteriaError for
  // a malformed list.
  NumberChoice(data::Dataset& criteria, const char* name, EmptyRow empty);
  NumberChoice() = default;  // every number counts

  bool Counts(int64_t n) const { return !numbers_ || numbers_->count(n) > 0; }

 private:
  std::optional<std::unordered_set<int64_t>> numbers_;
};

}  // namespace orv::reports
