#pragma once
// The period(s) of one run, handed by the base module to the module's collection as arguments.
#include <optional>

#include "xbase/date.h"

namespace orv::reports {

// First and last date of a period (REQUIRES start <= end).
struct RunPeriod {
  xb::Date start, end;
  friend bool operator==(const RunPeriod&, const RunPeriod&) = default;
};

struct ReportPeriods {
  RunPeriod first;                  // the report period, as passed to DisplayReport
  std::optional<RunPeriod> second;  // dtFromDate2 .. dtToDate2 when both are set
};

}  // namespace orv::reports
