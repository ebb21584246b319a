#pragma once
// What the item reports read from a month's tables: the checks their sales query keeps, the
// sale lines (SDETmmyy, through their BILL_NO index) and the item-discount lines (IDSCmmyy,
// kept without an index: grouped by check once per table), and the range check of an item
// number before it indexes the menu tables.
#include <cstdint>

#include "reports/core/collection_frame.h"
#include "reports/items/menu_tables.h"

namespace orv::reports {

// Pay types 0, 4 and 5 and zero checks left out; with zero checks included, pay type 4 and
// zero checks count.
SalesConditions ItemSalesConditions();

struct SaleLineFields {
  FieldList list;
  IntField refNo = list.Int("REF_NO");
  NumberField qty = list.Number("QUANTY");
  NumberField rawPrice = list.Number("RAW_PRICE");
  NumberField pricePaid = list.Number("PRICE_PAID");
};

struct ItemDiscountFields {
  FieldList list;
  IntField refNo = list.Int("REF_NO");
  NumberField amount = list.Number("DISC_AMT");
};

// SDETmmyy through its BILL_NO index, required for the month to be worked.
DetailTableSpec SaleLinesTable(const FieldList& fields);
// IDSCmmyy grouped by BILL_NO once per table, optional.
DetailTableSpec ItemDiscountsTable(const FieldList& fields);

// Whether item number `refNo` of a row of the month's `prefix` table lies in 1..7200; when not,
// a run warning names the branch, the table and the number, and the row counts nowhere.
bool ItemNumberUsable(int64_t refNo, const MonthTables& month, const char* prefix, RunWarnings& warnings);
// ItemNumberUsable, and item `refNo` is a row of the MENU.DBF that `menu` read (the modules that
// keep each branch's own menu have nowhere to put an item the menu does not list; a warning).
bool ItemOnMenu(int64_t refNo, const MenuTables& menu, const MonthTables& month, const char* prefix,
                RunWarnings& warnings);

// How a menu mix takes a line's item number: any in 1..7200 (matched by number to another
// branch's menu), or only one its own menu lists (ItemOnMenu).
enum class MenuMatch { ByNumber, ListedOnly };

// The quantity of each sale line of `check` (the month's first detail table, SaleLinesTable)
// whose item `items` counts and whose group in `menu` `groups` counts, in record order:
// `count(item, quantity)`. An item number `match` refuses is a warning and counts nowhere.
template <typename Count>
void CountSaleLines(const RowView& check, IntField billNo, const SaleLineFields& f, MonthTables& month,
                    const NumberChoice& items, const NumberChoice& groups, const MenuTables& menu, MenuMatch match,
                    RunWarnings& warnings, Count&& count) {
  DetailTable& lines = month.Detail(0);
  for (uint32_t rec : lines.RowsOf(check[billNo])) {
    const RowView line = lines.Row(rec);
    const int32_t ref = line[f.refNo];
    if (!items.Counts(ref)) continue;
    const bool usable = match == MenuMatch::ListedOnly ? ItemOnMenu(ref, menu, month, "SDET", warnings)
                                                       : ItemNumberUsable(ref, month, "SDET", warnings);
    if (!usable || !groups.Counts(menu.Item(ref).group)) continue;
    count(ref, line[f.qty]);
  }
}

}  // namespace orv::reports
