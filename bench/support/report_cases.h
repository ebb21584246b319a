#pragma once
// The report modules the benchmarks run over a chain's year, and how each is started: in this
// process (the criteria rows beyond the period) or as `run_report` (its command line).
#include <string>
#include <vector>

#include "reports/filters/criteria.h"

namespace orv::bench {

struct ReportCase {
  int key;
  const char* name;
  void (*criteria)(reports::CriteriaWriter&) = nullptr;  // further criteria rows; may be null
  bool secondPeriod = false;                             // runs with the year as its second period too
};

// Every report module, in the order the benchmarks run them.
const std::vector<ReportCase>& ReportCases();

// The cases of `keys`: comma-separated report keys ("1,32,0x4000") or "all". Throws
// std::invalid_argument for a key that is not a number or not among the cases.
std::vector<const ReportCase*> ChosenCases(const std::string& keys);

// The command line of `run_report` (a path) exporting `c`'s report over the chain's year as
// `name`.xls and `name`.pdf into the chain's MailReports, followed by `extra`.
std::vector<std::string> RunReportCommand(const std::string& runReport, const std::string& chain, const ReportCase& c,
                                          const std::string& name, const std::vector<std::string>& extra);

}  // namespace orv::bench
