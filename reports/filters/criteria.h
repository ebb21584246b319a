#pragma once
// The criteria rows that travel in tblFilters from the filter window or the mail engine to a
// report run: their names, the strict reading of their list values and flags, the errors that
// name the criterion at fault, and the one writer of the rows beside their reader (dates as
// reports/filters/criteria_dates.h writes them).
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "reports/core/report_errors.h"

namespace orv::data {
class Dataset;
class MemDataset;
}  // namespace orv::data

namespace orv::reports {

// Names of the criteria rows (FilterName), matched exactly and case-sensitively.
inline constexpr const char* kCritDate = "Date:";
inline constexpr const char* kCritDate2 = "Date2:";
inline constexpr const char* kCritCompanies = "Companies:";
inline constexpr const char* kCritBranches = "Branches:";
inline constexpr const char* kCritRevCenters = "Revenue Centers:";
inline constexpr const char* kCritMenuGroups = "Menu Groups";
inline constexpr const char* kCritItems = "Items";
inline constexpr const char* kCritDetails = "Details:";
inline constexpr const char* kCritOpenSessions = "Open Sessions:";
inline constexpr const char* kCritStartTime = "Start Time:";
inline constexpr const char* kCritZeroChecks = "Zero checks:";
inline constexpr const char* kCritDiscount = "Discount Disc:";
inline constexpr const char* kCritCoupon = "Coupon Disc:";

// Characters a criterion value keeps (the Filter field); a longer value is cut to this.
inline constexpr int kCriterionValueLimit = 512;
// Characters of a criterion name (the FilterName field).
inline constexpr int kCriterionNameLimit = 20;

// Whether `name` names a list criterion (companies, branches, revenue centres, menu groups,
// items, discounts, coupons).
bool IsListCriterion(const QString& name);

// Throws CriteriaError naming `criterion` when `value` fills all `width` characters of the
// field that held it: whatever wrote it may have cut its last list entry.
void CheckListNotCut(const QString& criterion, const QString& value, int width);

// Parses a list criterion: decimal numbers 0..2147483647 separated by commas, blanks allowed
// around an entry; "" (or blanks only) is the empty list. Throws CriteriaError naming
// `criterion` for an empty entry, a sign, any other character, a number out of range, or a
// value that fills all kCriterionValueLimit characters (its last entry may have been cut).
std::vector<int64_t> ParseIdList(const QString& criterion, const QString& text);

// A flag criterion: true when the text begins with T, t, Y or y.
bool ReadFlag(const QString& text);

// Read-only view of the criteria rows of a dataset with the fields FilterName and Filter.
class CriteriaRows {
 public:
  // `rows` must outlive the view; its current row is not moved.
  explicit CriteriaRows(data::Dataset& rows);

  // The value of the first row named exactly `name`; nullopt when there is none.
  std::optional<QString> Value(const QString& name) const;
  // A list criterion: nullopt when the row is missing, else its parsed entries (possibly
  // none). Throws CriteriaError as ParseIdList does.
  std::optional<std::vector<int64_t>> List(const QString& name) const;
  // A flag criterion: false when the row is missing.
  bool Flag(const QString& name) const;

 private:
  data::Dataset* rows_;
};

// Writes the criteria rows of a dataset with the fields FilterName and Filter, in the forms
// CriteriaRows reads: lists as numbers joined by commas without blanks, flags "True" or
// "False". Names are cut to kCriterionNameLimit and values to kCriterionValueLimit characters,
// as the fields keep them.
class CriteriaWriter {
 public:
  // `rows` must outlive the writer.
  explicit CriteriaWriter(data::MemDataset& rows);

  // Removes every row (the dataset is created when it is not active).
  void Clear();
  // Appends a row named `name` holding `value`.
  void AddText(const QString& name, const QString& value);
  // Appends a list row: "3,7,12" for {3, 7, 12}, "" for none.
  void AddList(const QString& name, const std::vector<int64_t>& entries);
  // Appends a flag row: "True" or "False".
  void AddFlag(const QString& name, bool value);
  // Appends the "Date:" row of the period `from` .. `to` (CriteriaDateText). Throws
  // CriteriaError as CriteriaDateText does.
  void AddPeriod(const QDate& from, const QDate& to);
  // Sets the value of the first row named exactly `name`; returns false (and changes nothing)
  // when there is none.
  bool Replace(const QString& name, const QString& value);
  // Replace with the CriteriaDateText of `from` .. `to` (the engine's rewrite of "Date:",
  // "Date2:"). Throws CriteriaError as CriteriaDateText does.
  bool ReplacePeriod(const QString& name, const QDate& from, const QDate& to);

 private:
  data::MemDataset* rows_;
};

}  // namespace orv::reports
