#pragma once
// The five pick lists of the report-filter window (menu groups, menu items, revenue centres,
// coupons, discounts): which table of a branch's folder each one lists, the text of an entry,
// the branch whose folder is read, and the comma list a pick returns.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace orv::store {
class TdmZR;
}

namespace orv::reports {

enum class PickList { MenuGroups, MenuItems, RevenueCenters, Coupons, Discounts };

struct PickListSpec {
  const char* caption;      // the dialog's caption
  const char* table;        // the table file in the branch folder
  const char* textField;    // shown
  const char* numberField;  // carried
};

const PickListSpec& SpecOf(PickList list);

struct PickItem {
  QString text;    // PickItemText
  int64_t number;  // the row's number
  friend bool operator==(const PickItem&, const PickItem&) = default;
};

// "%-25s  %d": the name without surrounding blanks padded to 25 characters (a longer one is
// kept whole), two blanks, the number.
QString PickItemText(const QString& name, int64_t number);

// The folder the pick lists read: that of the first of `tickedBranches` (tree order), or of
// the first row of ESTBCNFG.DBF when none is ticked; read through dm.tblESTBCNFG (closed
// again, also on error). Throws PickListError when the branch has no row or no folder.
std::filesystem::path PickListFolder(store::TdmZR& dm, const std::vector<int64_t>& tickedBranches);

// The entries of `list` in `folder`, in record order, read through dm.tblZR (closed again, also
// on error): menu groups and items without a blank name; revenue centres only those the
// user's revenue-centre rights allow. Throws the engine's error for a missing or unreadable
// table.
std::vector<PickItem> ReadPickList(store::TdmZR& dm, PickList list, const std::filesystem::path& folder);

class PickListError : public std::runtime_error {
 public:
  explicit PickListError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace orv::reports
