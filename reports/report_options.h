#pragma once
// The options a report run takes from its criteria rows, read once per run by the base module
// and then read by the module's data collection.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "xbase/builder.h"

namespace orv::reports {

class CriteriaRows;

struct ReportOptions {
  bool ShowDetails = false;          // "Details:"
  bool IncludeOpenSessions = false;  // "Open Sessions:"
  bool IncludeZeroChecks = false;    // "Zero checks:"
  // Revenue centres to report; nullopt for all. From "Revenue Centers:", or on an interactive
  // run without that row from the user's revenue-centre access filter (empty: all).
  std::optional<std::vector<int64_t>> revCenters;
  std::optional<std::vector<int64_t>> couponDiscounts;  // "Coupon Disc:" entries; nullopt: none asked
  std::optional<std::vector<int64_t>> discounts;        // "Discount Disc:" entries
  QString DiscountFilterCommaText;  // "Discount Disc:" as written, or empty
  QString StartTime;                // "Start Time:", e.g. "06:00 AM"; kept from run to run

  // The typed query terms of the lists: nullopt when the list is missing or empty.
  std::optional<xb::Term> RCFilter() const;            // REV_CENTER = a OR REV_CENTER = b ...
  std::optional<xb::Term> CoupDiscountFilter() const;  // DISC_NO = ...
  std::optional<xb::Term> DiscountFilter() const;      // DISC_NO = ...
};

// Reads the options from `rows`. `previous` supplies the StartTime kept from the last run
// (changed only when a "Start Time:" row is present). On an interactive run a missing
// "Revenue Centers:" row falls back to `revCentersAccess`. Throws CriteriaError for a
// malformed list or access filter.
ReportOptions ReadReportOptions(const CriteriaRows& rows, bool interactive, const QString& revCentersAccess,
                                const ReportOptions& previous);

}  // namespace orv::reports
