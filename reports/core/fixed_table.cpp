/*
 * Checks that a number read from a branch table lies inside a fixed table. Only when it does not
 * is the warning's file name worked out.
 */
#include "reports/core/fixed_table.h"

#include "reports/core/run_warnings.h"
#include "xbase/names.h"

namespace orv::reports {

bool InFixedTable(RunWarnings& warnings, const Branch& branch, const WarnedFile& file, const char* field,
                  int64_t value, int64_t first, int64_t last) {
  // Both ends are inclusive: with first 1 and last 12, 12 passes and 13 warns.
  if (value >= first && value <= last) return true;
  warnings.NumberOutOfRange(branch.EST_NO, branch.EST_NAME, file(), field, static_cast<double>(value),
                            static_cast<double>(first), static_cast<double>(last));
  return false;
}

WarnedFile MonthFile(const MonthTables& month, const char* prefix) {
  // Captures `month` by reference and resolves the name only when the warning calls it.
  return [&month, prefix] { return xb::ResolveInFolder(month.branch.folder, MonthTableName(prefix, month.year, month.month)); };
}

}  // namespace orv::reports
