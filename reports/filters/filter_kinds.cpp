#include "reports/filters/filter_kinds.h"

namespace orv::reports {

bool HasFilter(TFilterList set, int kind) { return kind >= 0 && kind < 32 && (set >> kind) & 1u; }

TFilterList FilterSetOf(int reportKey) {
  switch (reportKey) {
    case 1: return 0xE00D2;
    case 2: case 128: case 0x40000: return 0x600D8;
    case 4: case 8: return 0x60052;
    case 16: case 0x4000: return 0x600D2;
    case 32: case 1024: return 0x608D2;
    case 64: return 0x700D2;
    case 256: return 0x1600D2;
    case 512: return 0x608D6;
    case 2048: case 4096: case 8192: return 0x203D2;
    case 0x8000: case 0x20000: return 0x60CD2;
    case 0x10000: return 0x60CD8;
    default: return 0;
  }
}

const std::vector<TAvailableFilters>& PanelStackOrder() {
  // Every panel is moved to the top in the reverse of this order, so each settles below the
  // ones moved before it; fltDate and fltDateSingle never show together.
  static const std::vector<TAvailableFilters> order = {
      fltDate,       fltDateSingle, fltDate2,      fltCompanies,   fltRevCenter,  fltCoupon,
      fltDiscount,   fltMenuItem,   fltMenuGroup,  fltPhoneNo,     fltOrderNo,    fltOrderCount2,
      fltOrderCount, fltStartTime,  fltOpenSession, fltZeroChecks, fltDetails,    fltSalesVals};
  return order;
}

std::vector<TAvailableFilters> VisiblePanels(TFilterList set) {
  std::vector<TAvailableFilters> out;
  for (TAvailableFilters kind : PanelStackOrder())
    if (HasFilter(set, kind)) out.push_back(kind);
  return out;
}

}  // namespace orv::reports
