/*
 * Supplies the sales conditions and detail-table specs that item reports pass to the collection
 * frame. It also checks an item number before that number indexes the menu tables; a failed check
 * becomes a run warning naming the branch, the month table and the number.
 */
#include "reports/items/item_lines.h"

#include "reports/items/menu_tables.h"
#include "reports/core/run_warnings.h"
#include "xbase/names.h"

namespace orv::reports {

SalesConditions ItemSalesConditions() {
  SalesConditions c;
  // With zero checks included, pay type 4 is no longer left out.
  c.payTypesOut = {4, 5, 0};
  c.payTypesOutWithZeroChecks = std::vector<int64_t>{5, 0};
  return c;
}

DetailTableSpec SaleLinesTable(const FieldList& fields) { return {"SDET", fields}; }

DetailTableSpec ItemDiscountsTable(const FieldList& fields) {
  return {"IDSC", fields, DetailTableSpec::Access::Grouped, /*optional=*/true};
}

namespace {

void ItemOutOfRange(int64_t refNo, int last, const MonthTables& month, const char* prefix, RunWarnings& warnings) {
  const Branch& b = month.branch;
  // The warning gives the allowed range 1..last and the REF_NO column of the resolved month table.
  warnings.NumberOutOfRange(b.EST_NO, b.EST_NAME, xb::ResolveInFolder(b.folder, MonthTableName(prefix, month.year, month.month)),
                            "REF_NO", static_cast<double>(refNo), 1, last);
}

}  // namespace

bool ItemNumberUsable(int64_t refNo, const MonthTables& month, const char* prefix, RunWarnings& warnings) {
  if (MenuTables::ItemInRange(refNo)) return true;
  ItemOutOfRange(refNo, kMenuItems, month, prefix, warnings);
  return false;
}

bool ItemOnMenu(int64_t refNo, const MenuTables& menu, const MonthTables& month, const char* prefix,
                RunWarnings& warnings) {
  if (!ItemNumberUsable(refNo, month, prefix, warnings)) return false;
  if (menu.Item(refNo).listed) return true;
  // Here the reported range ends at the number of items the menu lists, not at kMenuItems.
  ItemOutOfRange(refNo, menu.itemsListed(), month, prefix, warnings);
  return false;
}

}  // namespace orv::reports
