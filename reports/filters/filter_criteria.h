#pragma once
// What the report-filter window holds, as plain values, and the criteria rows made from it:
// the rows a print writes into tblFilters and the rows a saved filter keeps, each in its fixed
// order per report key, and the reading of a saved filter's rows back into the values.
#include <QDate>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "reports/filters/date_ranges.h"
#include "xbase/date.h"

namespace orv::store {
struct Common;
}

namespace orv::reports {

// Rows only saved filters hold.
inline constexpr char kSavedRangeCode[] = "DateRangID:";
inline constexpr char kSavedRangeCode2[] = "DateRangID2:";
inline constexpr char kSavedYearStartCode[] = "DateRangID3:";
inline constexpr char kSavedSaleValue[] = "SaleValue";
// Characters a saved filter's value keeps (FiltersDetail.FilterValu).
inline constexpr int kSavedValueLimit = 250;

// A value the window cannot write as it stands (a list too long for its field); the message
// says which criterion and what to do.
class FilterError : public std::runtime_error {
 public:
  explicit FilterError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct CriterionRow {
  QString name;
  QString value;
  friend bool operator==(const CriterionRow&, const CriterionRow&) = default;
};

// The criteria a filter window shows. Dates are whole days; list edits hold what the user
// typed or picked.
struct FilterWindowValues {
  int rangeCode = kToday;                    // SetcxComboBox
  int rangeCode2 = kToday;                   // cxComboBox1
  int yearStartCode = kYearStartCurrentYear; // SinglecxComboBox
  QDate from, to;                            // editFromDate, editToDate
  QDate from2, to2;                          // editFromDate2, editToDate2
  QDate single;                              // editDate
  std::vector<int64_t> companies;            // ticked companies (CEN_NO), tree order
  std::vector<int64_t> branches;             // ticked branches (EST_NO), tree order
  QString revCenters, menuGroups, items, discounts, coupons;  // the list edits
  QString startTime;                         // cbStartTime
  bool details = false, openSessions = false, zeroChecks = false;

  friend bool operator==(const FilterWindowValues&, const FilterWindowValues&) = default;
};

// "3,7,12" for {3, 7, 12}; "" for none.
QString JoinNumbers(const std::vector<int64_t>& numbers);

// The rows "Print Report" writes for `reportKey`, in order: the date rows of the shown date
// panels; "Companies:" when the companies panel shows and the user may see some company, then
// "Branches:" when the user may see some branch as well; revenue centres, menu groups and items
// when their edit is not blank; "Details:" and "Open Sessions:" when ticked; "Start Time:",
// "Zero checks:", "Discount Disc:" and "Coupon Disc:" whenever their panel shows. Throws
// FilterError for a list longer than a criterion keeps, and CriteriaError for invalid dates.
std::vector<CriterionRow> PrintRows(int reportKey, const FilterWindowValues& values, const store::Common& rights);

// The rows a saved filter of `reportKey` keeps, in their fixed order (nothing for a value that
// is no report key). Throws FilterError naming the criterion when a value is longer than
// kSavedValueLimit, and CriteriaError for invalid dates.
std::vector<CriterionRow> SavedFilterRows(int reportKey, const FilterWindowValues& values);

// Reads a saved filter's rows into `values`, seen from `today`: every row SavedFilterRows
// writes is restored; a relative choice recomputes its dates, "Set Manually" takes the saved
// dates. Lists, list edits and flags the rows lack become empty or false; the start time and
// dates without a row stay. Throws CriteriaError for saved dates that cannot be read and
// FilterError for a code or list that is no number.
void LoadSavedRows(const std::vector<CriterionRow>& rows, xb::Date today, FilterWindowValues& values);

}  // namespace orv::reports
