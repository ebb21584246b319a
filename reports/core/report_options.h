#pragma once
// The options a report run takes from its criteria rows, read once per run by the base module
// and then read by the module's data collection.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/access_list.h"
#include "xbase/builder.h"

namespace orv::reports {

class CriteriaRows;

struct ReportOptions {
  bool ShowDetails = false;          // "Details:"
  bool IncludeOpenSessions = false;  // "Open Sessions:"
  bool IncludeZeroChecks = false;    // "Zero checks:"
  // Revenue centres to report: nullopt for all, an empty list for none. From "Revenue
  // Centers:" (an empty row: all); on an interactive run narrowed to the user's revenue-centre
  // rights, which stand in for a missing or empty row.
  std::optional<std::vector<int64_t>> revCenters;
  std::optional<std::vector<int64_t>> couponDiscounts;  // "Coupon Disc:" entries; nullopt: none asked
  std::optional<std::vector<int64_t>> discounts;        // "Discount Disc:" entries
  QString DiscountFilterCommaText;  // "Discount Disc:" as written, or empty
  QString StartTime;                // "Start Time:", e.g. "06:00 AM"; kept from run to run

  // The typed query terms of the lists: nullopt when the list is missing or empty, except
  // that RCFilter is .F. (no check) when revCenters is an empty list.
  std::optional<xb::Term> RCFilter() const;            // REV_CENTER = a OR REV_CENTER = b ...
  std::optional<xb::Term> CoupDiscountFilter() const;  // DISC_NO = ...
  std::optional<xb::Term> DiscountFilter() const;      // DISC_NO = ...
};

// Reads the options from `rows`. `previous` supplies the StartTime kept from the last run
// (changed only when a "Start Time:" row is present). An interactive run limits the revenue
// centres to `revCentersAccess` (see WithinRights in branch_selection.h); an export run
// ignores it. Throws CriteriaError for a malformed list.
ReportOptions ReadReportOptions(const CriteriaRows& rows, bool interactive, const store::AccessList& revCentersAccess,
                                const ReportOptions& previous);

}  // namespace orv::reports
