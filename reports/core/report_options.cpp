/*
 * Turns one run's criteria rows into a ReportOptions and builds the typed query terms of its
 * lists. ReadReportOptions fills each field from its row. The filter methods then turn the lists
 * into xb::Term values: a missing list gives no term, so the query gets no condition, and an empty
 * revenue-centre list gives a term that matches nothing.
 */
#include "reports/core/report_options.h"

#include <algorithm>

#include "reports/core/branch_selection.h"
#include "reports/filters/criteria.h"

namespace orv::reports {

namespace {

// Shared by every list filter. A missing or empty list gives nullopt; {3, 7} on "REV_CENTER" gives
// REV_CENTER = 3 OR REV_CENTER = 7.
std::optional<xb::Term> AnyOf(const char* field, const std::optional<std::vector<int64_t>>& values) {
  if (!values || values->empty()) return std::nullopt;
  return xb::Term::AnyOf(xb::Term::Field(field), *values);
}

}  // namespace

std::optional<xb::Term> ReportOptions::RCFilter() const {
  // Tested before AnyOf, which would read an empty list as no limit. Here an empty list means no
  // centre at all, so the term is false.
  if (revCenters && revCenters->empty()) return xb::Term::Bool(false);
  return AnyOf("REV_CENTER", revCenters);
}
std::optional<xb::Term> ReportOptions::RevCenterRightsFilter() const {
  if (revCenterRights && revCenterRights->empty()) return xb::Term::Bool(false);
  return AnyOf("REV_CENTER", revCenterRights);
}
// Missing rights allow every centre. An empty list allows none, because find has nothing to match.
bool ReportOptions::RevCenterAllowed(int64_t rc) const {
  return !revCenterRights || std::find(revCenterRights->begin(), revCenterRights->end(), rc) != revCenterRights->end();
}
std::optional<xb::Term> ReportOptions::CoupDiscountFilter() const { return AnyOf("DISC_NO", couponDiscounts); }
std::optional<xb::Term> ReportOptions::DiscountFilter() const { return AnyOf("DISC_NO", discounts); }

ReportOptions ReadReportOptions(const CriteriaRows& rows, bool interactive, const store::AccessList& revCentersAccess,
                                const ReportOptions& previous) {
  ReportOptions o;
  o.ShowDetails = rows.Flag(kCritDetails);
  o.IncludeOpenSessions = rows.Flag(kCritOpenSessions);
  o.IncludeZeroChecks = rows.Flag(kCritZeroChecks);

  o.revCenters = rows.List(kCritRevCenters);
  if (o.revCenters && o.revCenters->empty()) o.revCenters.reset();  // nothing ticked: all
  if (interactive) {
    // Runs after an empty row has become nullopt, so WithinRights sees "all" and can narrow it to
    // the user's rights.
    o.revCenters = WithinRights(o.revCenters, revCentersAccess);
    o.revCenterRights = revCentersAccess.AsNumbers();
  }

  o.couponDiscounts = rows.List(kCritCoupon);
  o.discounts = rows.List(kCritDiscount);
  // The written text is kept only when the row gave a list; otherwise it stays empty.
  if (o.discounts) o.DiscountFilterCommaText = rows.Value(kCritDiscount).value_or(QString());

  o.StartTime = rows.Value(kCritStartTime).value_or(previous.StartTime);
  return o;
}

}  // namespace orv::reports
