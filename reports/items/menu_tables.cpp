/*
 * Fills fixed-size menu tables from a branch's PAGES.DBF and MENU.DBF. BranchStarted reads the
 * branch's lists through the frame when the loading policy asks. ReadBranchLists instead takes
 * lists already read with the branch. Rows are placed by position, row n into entry n, and rows
 * past the bounds are cut off with a branch warning. NumberChoice turns a criteria row into the
 * set of numbers that count.
 */
#include "reports/items/menu_tables.h"

#include "reports/core/collection_frame.h"
#include "reports/filters/criteria.h"
#include "reports/core/run_warnings.h"

namespace orv::reports {

namespace {

struct PagesFields {
  FieldList list;
  TextField name = list.Text("PAGE_NAME");
};

struct MenuFields {
  FieldList list;
  TextField name = list.Text("DESCRIPT");
  IntField group = list.Int("PAGE_NUM");
};

const PagesFields kPages;
const MenuFields kMenu;

ListTableSpec PagesList() { return {"PAGES.DBF", kPages.list}; }
ListTableSpec MenuList() { return {"MENU.DBF", kMenu.list}; }

// Rows past `bound` are not read; the branch's warning says how many were left out.
int RowsWithin(const ListTable& list, int bound, const Branch& branch, const char* file, RunWarnings& warnings) {
  if (list.size() <= bound) return list.size();
  warnings.Branch(branch.EST_NO, branch.EST_NAME,
                  QStringLiteral("%1 has %2 rows; only the first %3 are read").arg(QLatin1String(file)).arg(list.size()).arg(bound));
  return bound;
}

}  // namespace

MenuTables::MenuTables(MenuLoading loading)
    : loading_(loading), groups_(kMenuGroups + 1), items_(kMenuItems + 1) {}

const QString& MenuTables::GroupName(int64_t n) const {
  // Outside the range a static empty string is returned, so the reference stays valid after the
  // call.
  static const QString none;
  return GroupInRange(n) ? groups_[static_cast<size_t>(n)] : none;
}

void MenuTables::BranchStarted(CollectionFrame& frame, const Branch& branch, RunWarnings& warnings) {
  // Taken before it is cleared so FirstBranch and CompanyChange can tell whether this call is the
  // first.
  const bool first = firstBranch_;
  firstBranch_ = false;
  switch (loading_) {
    case MenuLoading::UntilFirstMenu:
      // Once a branch has had a MENU.DBF nothing more is read. Until then, each branch's page
      // names overwrite the earlier ones.
      if (itemsLoaded_) break;
      ReadPages(frame.ReadList(branch, PagesList(), warnings), branch, warnings);
      itemsLoaded_ = ReadMenu(frame.ReadList(branch, MenuList(), warnings), branch, warnings);
      break;
    case MenuLoading::EveryBranch:
      Clear();
      ReadPages(frame.ReadList(branch, PagesList(), warnings), branch, warnings);
      ReadMenu(frame.ReadList(branch, MenuList(), warnings), branch, warnings);
      break;
    case MenuLoading::CompanyChange:
      // A company without MENU.DBF at its first branch keeps the names read before.
      if (first || branch.CEN_NO != company_) ReadMenu(frame.ReadList(branch, MenuList(), warnings), branch, warnings);
      break;
    case MenuLoading::FirstBranch:
      if (!first) break;
      ReadPages(frame.ReadList(branch, PagesList(), warnings), branch, warnings);
      ReadMenu(frame.ReadList(branch, MenuList(), warnings), branch, warnings);
      break;
  }
  // Updated after every branch so the next CompanyChange compares against this branch's company.
  company_ = branch.CEN_NO;
}

std::vector<ListTableSpec> MenuTables::Lists() { return {PagesList(), MenuList()}; }

void MenuTables::ReadBranchLists(const Branch& branch, const ListTable& pages, const ListTable& menu,
                                 RunWarnings& warnings) {
  Clear();
  ReadPages(pages, branch, warnings);
  ReadMenu(menu, branch, warnings);
  company_ = branch.CEN_NO;
  // A later BranchStarted then treats no branch as the first.
  firstBranch_ = false;
}

void MenuTables::Clear() {
  // The sizes stay the same and every entry is emptied.
  groups_.assign(groups_.size(), QString());
  items_.assign(items_.size(), MenuItem{});
  itemsListed_ = 0;
}

void MenuTables::ReadPages(const ListTable& pages, const Branch& branch, RunWarnings& warnings) {
  const PagesFields& f = kPages;
  const int rows = RowsWithin(pages, kMenuGroups, branch, "PAGES.DBF", warnings);
  // Read over the earlier names: entries past this branch's rows keep theirs.
  for (int n = 1; n <= rows; ++n) groups_[static_cast<size_t>(n)] = pages.Row(n - 1)[f.name].trimmed();
}

bool MenuTables::ReadMenu(const ListTable& menu, const Branch& branch, RunWarnings& warnings) {
  const MenuFields& f = kMenu;
  // A menu that is there but holds no live row still is the branch's menu: it names nothing.
  if (!menu.found()) return false;
  const int rows = RowsWithin(menu, kMenuItems, branch, "MENU.DBF", warnings);
  // itemsListed_ counts this read's rows, even when entries past them still hold earlier items.
  itemsListed_ = rows;
  for (int i = 1; i <= rows; ++i) {
    const RowView row = menu.Row(i - 1);
    const int32_t group = row[f.group];
    // Row i-1 fills entry i whatever REF_NO it holds, and listed marks the entry as filled.
    items_[static_cast<size_t>(i)] = MenuItem{row[f.name].trimmed(), group, true};
    // Group 0 means no group and draws no warning; only other out-of-range values warn.
    if (group != 0 && !GroupInRange(group))
      warnings.Branch(branch.EST_NO, branch.EST_NAME,
                      QStringLiteral("PAGE_NUM = %1 of item %2 in MENU.DBF lies outside 1 .. %3; the item has no group name")
                          .arg(group).arg(i).arg(kMenuGroups));
  }
  return true;
}

NumberChoice::NumberChoice(data::Dataset& criteria, const char* name, EmptyRow empty) {
  const std::optional<std::vector<int64_t>> list = CriteriaRows(criteria).List(QString::fromLatin1(name));
  // No row, or an empty row under EveryNumber, leaves numbers_ unset so Counts accepts every
  // number. An empty row under NoNumber gives an empty set, which accepts none.
  if (!list || (list->empty() && empty == EmptyRow::EveryNumber)) return;
  // Duplicate numbers in the list collapse into one entry.
  numbers_.emplace(list->begin(), list->end());
}

}  // namespace orv::reports
