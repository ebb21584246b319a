#pragma once
// The filter kinds of the report-filter window, which of them each report key shows, and the
// order in which the shown panels stack from the top.
#include <cstdint>
#include <vector>

namespace orv::reports {

enum TAvailableFilters : int {
  fltSession = 0,
  fltDate,
  fltDate2,
  fltDateSingle,
  fltCompanies,
  fltCompany,
  fltBranches,
  fltRevCenter,
  fltDiscount,
  fltCoupon,
  fltMenuGroup,
  fltMenuItem,
  fltOrderNo,
  fltPhoneNo,
  fltOrderCount,
  fltOrderCount2,
  fltStartTime,
  fltOpenSession,
  fltZeroChecks,
  fltDetails,
  fltSalesVals,
};

inline constexpr int kFilterKindCount = 21;

// A set of filter kinds: bit n is kind n.
using TFilterList = uint32_t;

// Whether `kind` is in `set`; kinds outside 0..31 never are.
bool HasFilter(TFilterList set, int kind);
// The filter set of report key `reportKey`; 0 (no panel) for any other value.
TFilterList FilterSetOf(int reportKey);
// The kinds that have a panel, in the order the shown panels stack from the top (the first
// date panel first, the sales-value button last).
const std::vector<TAvailableFilters>& PanelStackOrder();
// The kinds of `set` that have a panel, in stacking order.
std::vector<TAvailableFilters> VisiblePanels(TFilterList set);

}  // namespace orv::reports
