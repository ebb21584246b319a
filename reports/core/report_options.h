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
  // The revenue centres the user may see on an interactive run, whatever the criteria ask:
  // nullopt when the rights limit nothing (an export run, or rights not loaded), an empty list
  // for none. Reports that offer no revenue-centre choice still keep to them.
  std::optional<std::vector<int64_t>> revCenterRights;
  std::optional<std::vector<int64_t>> couponDiscounts;  // "Coupon Disc:" entries; nullopt: none asked
  std::optional<std::vector<int64_t>> discounts;        // "Discount Disc:" entries
  QString DiscountFilterCommaText;  // "Discount Disc:" as written, or empty
  QString StartTime;                // "Start Time:", e.g. "06:00 AM"; kept from run to run
  // Whether the run reads only some branches of ESTBCNFG.DBF (by its criteria or the user's
  // rights), for the titles that name them.
  bool branchesLimited = false;

  // The typed query terms of the lists: nullopt when the list is missing or empty, except
  // that RCFilter is .F. (no check) when revCenters is an empty list.
  std::optional<xb::Term> RCFilter() const;            // REV_CENTER = a OR REV_CENTER = b ...
  std::optional<xb::Term> RevCenterRightsFilter() const;  // the same over revCenterRights
  // Whether the user may see revenue centre `rc` (revCenterRights).
  bool RevCenterAllowed(int64_t rc) const;
  std::optional<xb::Term> CoupDiscountFilter() const;  // DISC_NO = ...
  std::optional<xb::Term> DiscountFilter() const;      // DISC_NO = ...
};

// Reads the options from `rows`. `previous` supplies the StartTime kept from the last run
// (changed only when a "Start Time:" row is present). An interactive run limits the revenue
// centres to `revCentersAccess` (see WithinRights in branch_selection.h) and keeps the rights
// in revCenterRights; an export run ignores them. Throws CriteriaError for a malformed list.
ReportOptions ReadReportOptions(const CriteriaRows& rows, bool interactive, const store::AccessList& revCentersAccess,
                                const ReportOptions& previous);

}  // namespace orv::reports
