#pragma once
// The "Selection" block a report prints under its title: the criteria rows of a run as a reader
// reads them. Whoever wrote the rows (the filter window, a saved filter the mail engine
// replays, run_report), the block of one report is made here, the same way:
//  - only the criteria the report has (its filter set): a report that always counts zero
//    checks prints no "Zero checks:", the discount reports no "Details:"; rows only a saved
//    filter holds (range codes, "SaleValue") are not printed;
//  - in one order: dates, companies, branches, revenue centres, coupons, discounts, items,
//    menu groups, start time, then the flags;
//  - dates in the short form the rows and the "Printed" line use (dd/MM/yyyy), one date for
//    the single-date reports;
//  - flags as "Yes" or "No", also when their row is missing (the run reads that as "No");
//  - a list row that is empty (nothing ticked: no limit) as "all".
// The stored rows keep their own forms ("True"/"False", ISO dates): other programs read them.
#include <vector>

#include "reports/filters/filter_criteria.h"

namespace orv::reports {

// The date form of the printed block.
inline constexpr char kSelectionDateFormat[] = "dd/MM/yyyy";
// What the block prints for a flag, and for a list that limits nothing.
inline constexpr char kSelectionYes[] = "Yes";
inline constexpr char kSelectionNo[] = "No";
inline constexpr char kSelectionAll[] = "all";

// The printed rows of report `reportKey` from its criteria rows (the first row of a name
// counts). A date row that cannot be read is printed as it stands.
std::vector<CriterionRow> SelectionBlock(int reportKey, const std::vector<CriterionRow>& criteria);

}  // namespace orv::reports
