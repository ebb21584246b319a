#pragma once
// What the item reports read from a month's tables: the checks their sales query keeps, the
// sale lines (SDETmmyy, through their BILL_NO index) and the item-discount lines (IDSCmmyy,
// kept without an index: grouped by check once per table), and the range check of an item
// number before it indexes the menu tables.
#include <cstdint>

#include "reports/core/collection_frame.h"

namespace orv::reports {

class MenuTables;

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

}  // namespace orv::reports
