/*
 * Turns the report-filter window's values into criteria rows and reads saved rows back. PrintRows
 * picks rows through the report's filter set and the user's rights. SavedFilterRows follows
 * SavedLayout's fixed order for each report key. Both check list lengths through CheckFits and
 * write dates through CriteriaDateText. LoadSavedRows reverses SavedFilterRows: relative range
 * codes recompute dates against the day it is given, and other codes parse the saved date rows.
 */
#include "reports/filters/filter_criteria.h"

#include <QStringList>
#include <optional>

#include "data/xb_date.h"
#include "reports/filters/criteria.h"
#include "reports/filters/criteria_dates.h"
#include "reports/filters/filter_kinds.h"
#include "store/common.h"

namespace orv::reports {

namespace {

// These are the texts written for ticked and unticked boxes; loading reads them back through
// ReadFlag.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

QString FlagText(bool on) { return on ? kTrue : kFalse; }

// A list row longer than `limit` is refused whole: cutting it would drop or change entries.
void CheckFits(const QString& name, const QString& value, int limit) {
  // A value exactly at the limit is kept: with 250, a value of 250 characters passes and one of
  // 251 throws.
  if (value.size() <= limit) return;
  throw FilterError(QStringLiteral("The list \"%1\" holds %2 characters, more than the %3 it can keep; "
                                   "choose fewer entries")
                        .arg(name)
                        .arg(value.size())
                        .arg(limit));
}

// One row of a saved filter's layout.
enum class Saved { Code, Code2, Code3, Date, DateSingle, Date2, Companies, Branches, RC, Items, Groups,
                   Details, Open, Zero, Start, Disc, Coup, SaleValue };

// Keys that share a case share a layout. The single-date keys 2, 128, 0x40000 and 0x10000 use
// Code3 and DateSingle and never Code. Any other key gives no rows at all.
std::vector<Saved> SavedLayout(int key) {
  using S = Saved;
  switch (key) {
    case 1: return {S::Code, S::Date, S::Details, S::Companies, S::Branches, S::RC, S::Open, S::Zero};
    case 2: case 128: case 0x40000:
      return {S::Code3, S::DateSingle, S::Companies, S::Branches, S::RC, S::Open, S::Zero};
    case 4: case 8: return {S::Code, S::Date, S::Companies, S::Branches, S::Open, S::Zero};
    case 16: case 0x4000: return {S::Code, S::Date, S::Companies, S::Branches, S::RC, S::Open, S::Zero};
    case 32: return {S::Code, S::Date, S::Items, S::Companies, S::Branches, S::RC, S::Open, S::Zero};
    case 64: return {S::Code, S::Date, S::Start, S::Companies, S::Branches, S::RC, S::Open, S::Zero};
    case 256: return {S::Code, S::Date, S::Companies, S::Branches, S::RC, S::Open, S::Zero, S::SaleValue};
    case 512:
      return {S::Code, S::Code2, S::Date, S::Date2, S::Companies, S::Branches, S::RC, S::Items, S::Open, S::Zero};
    case 1024: return {S::Code, S::Date, S::Companies, S::Branches, S::RC, S::Items, S::Open, S::Zero};
    case 2048: case 4096: case 8192:
      return {S::Code, S::Date, S::Companies, S::Branches, S::RC, S::Disc, S::Coup, S::Open};
    case 0x8000: case 0x20000:
      return {S::Code, S::Date, S::Companies, S::Branches, S::RC, S::Items, S::Groups, S::Open, S::Zero};
    case 0x10000:
      return {S::Code3, S::DateSingle, S::Companies, S::Branches, S::RC, S::Items, S::Groups, S::Open, S::Zero};
    default: return {};
  }
}

// Blanks around the number are ignored and "-1" or "x" throw. Any other non-negative number
// passes, even one no combo has; the resolvers then return nullopt and the saved dates are used.
int ReadCode(const QString& name, const QString& text) {
  bool ok = false;
  const int code = text.trimmed().toInt(&ok);
  if (!ok || code < 0)
    throw FilterError(QStringLiteral("The saved filter's \"%1\" holds \"%2\", which is no range code").arg(name, text));
  return code;
}

// ParseIdList's CriteriaError is thrown again as a FilterError with the same message, so a bad
// list is reported like a bad code.
std::vector<int64_t> ReadNumbers(const QString& name, const QString& text) {
  try {
    return ParseIdList(name, text);
  } catch (const CriteriaError& e) {
    throw FilterError(QString::fromStdString(e.what()));
  }
}

}  // namespace

// The numbers are joined with a bare comma and no space.
QString JoinNumbers(const std::vector<int64_t>& numbers) {
  QStringList parts;
  for (int64_t n : numbers) parts << QString::number(n);
  return parts.join(u',');
}

std::vector<CriterionRow> PrintRows(int reportKey, const FilterWindowValues& v, const store::Common& rights) {
  // A key FilterSetOf does not know gives the empty set, so no rows are written.
  const TFilterList set = FilterSetOf(reportKey);
  std::vector<CriterionRow> rows;
  auto add = [&rows](const char* name, const QString& value) { rows.push_back({QLatin1String(name), value}); };
  auto addList = [&](const char* name, const QString& value) {
    CheckFits(QLatin1String(name), value, kCriterionValueLimit);
    add(name, value);
  };
  auto addEdit = [&](int kind, const char* name, const QString& edit) {
    // A blank edit writes nothing; a written edit is trimmed first and limit-checked.
    if (HasFilter(set, kind) && !edit.trimmed().isEmpty()) addList(name, edit.trimmed());
  };
  if (HasFilter(set, fltDate)) add(kCritDate, CriteriaDateText(v.from, v.to));
  if (HasFilter(set, fltDate2)) add(kCritDate2, CriteriaDateText(v.from2, v.to2));
  // The single-date panel writes under the same "Date:" name, with one date; no set from
  // FilterSetOf holds both fltDate and fltDateSingle.
  if (HasFilter(set, fltDateSingle)) add(kCritDate, CriteriaDateText(v.single, std::nullopt));
  // Users without any right of a kind get no row: the run then keeps to their (empty) rights.
  if (HasFilter(set, fltCompanies) && !rights.UserCompanies.none()) {
    addList(kCritCompanies, JoinNumbers(v.companies));
    if (!rights.UserBranches.none()) addList(kCritBranches, JoinNumbers(v.branches));
  }
  addEdit(fltRevCenter, kCritRevCenters, v.revCenters);
  addEdit(fltMenuGroup, kCritMenuGroups, v.menuGroups);
  addEdit(fltMenuItem, kCritItems, v.items);
  // Details and Open Sessions appear only when ticked, as "True", while Zero checks is always
  // written, "True" or "False".
  if (HasFilter(set, fltDetails) && v.details) add(kCritDetails, kTrue);
  if (HasFilter(set, fltOpenSession) && v.openSessions) add(kCritOpenSessions, kTrue);
  if (HasFilter(set, fltStartTime)) add(kCritStartTime, v.startTime);
  if (HasFilter(set, fltZeroChecks)) add(kCritZeroChecks, FlagText(v.zeroChecks));
  // Discount and coupon rows are written whenever their panel shows, even when blank, unlike the
  // other list edits.
  if (HasFilter(set, fltDiscount)) addList(kCritDiscount, v.discounts.trimmed());
  if (HasFilter(set, fltCoupon)) addList(kCritCoupon, v.coupons.trimmed());
  return rows;
}

// No rights are consulted here. Every value goes through the 250-character check, and companies
// and branches are written even when empty, as "".
std::vector<CriterionRow> SavedFilterRows(int reportKey, const FilterWindowValues& v) {
  std::vector<CriterionRow> rows;
  auto add = [&rows](const char* name, const QString& value) {
    CheckFits(QLatin1String(name), value, kSavedValueLimit);
    rows.push_back({QLatin1String(name), value});
  };
  auto addEdit = [&](const char* name, const QString& edit) {
    if (!edit.trimmed().isEmpty()) add(name, edit.trimmed());
  };
  for (Saved s : SavedLayout(reportKey)) {
    switch (s) {
      case Saved::Code: add(kSavedRangeCode, QString::number(v.rangeCode)); break;
      case Saved::Code2: add(kSavedRangeCode2, QString::number(v.rangeCode2)); break;
      case Saved::Code3: add(kSavedYearStartCode, QString::number(v.yearStartCode)); break;
      case Saved::Date: add(kCritDate, CriteriaDateText(v.from, v.to)); break;
      case Saved::DateSingle: add(kCritDate, CriteriaDateText(v.single, std::nullopt)); break;
      case Saved::Date2: add(kCritDate2, CriteriaDateText(v.from2, v.to2)); break;
      case Saved::Companies: add(kCritCompanies, JoinNumbers(v.companies)); break;
      case Saved::Branches: add(kCritBranches, JoinNumbers(v.branches)); break;
      case Saved::RC: addEdit(kCritRevCenters, v.revCenters); break;
      case Saved::Items: addEdit(kCritItems, v.items); break;
      case Saved::Groups: addEdit(kCritMenuGroups, v.menuGroups); break;
      // Flags are always written, so loading restores an unticked box from an explicit "False".
      case Saved::Details: add(kCritDetails, FlagText(v.details)); break;
      case Saved::Open: add(kCritOpenSessions, FlagText(v.openSessions)); break;
      case Saved::Zero: add(kCritZeroChecks, FlagText(v.zeroChecks)); break;
      case Saved::Start: add(kCritStartTime, v.startTime); break;
      case Saved::Disc: add(kCritDiscount, v.discounts.trimmed()); break;
      case Saved::Coup: add(kCritCoupon, v.coupons.trimmed()); break;
      // The value is the constant "5", whatever the window holds.
      case Saved::SaleValue: add(kSavedSaleValue, QStringLiteral("5")); break;
    }
  }
  return rows;
}

// Fields are changed as rows are read, so a throw part way through leaves the fields set before it
// changed.
void LoadSavedRows(const std::vector<CriterionRow>& rows, xb::Date today, FilterWindowValues& v) {
  // If a name appears twice, the first row wins and later rows are ignored.
  auto find = [&rows](const char* name) -> std::optional<QString> {
    for (const CriterionRow& r : rows)
      if (r.name == QLatin1String(name)) return r.value;
    return std::nullopt;
  };
  auto flag = [&](const char* name) {
    const auto text = find(name);
    // A missing row reads as false.
    return text && ReadFlag(*text);
  };
  auto edit = [&](const char* name) { return find(name).value_or(QString()); };

  // A relative choice gives the dates of today; "Set Manually" (or a code the combo lacks)
  // keeps the dates the filter was saved with.
  auto period = [&](const char* codeRow, const char* dateRow, int& code, QDate& from, QDate& to) {
    // The code is stored even when it resolves to nothing, so a saved 0 or 9 reaches the combo
    // value as it was saved.
    if (const auto text = find(codeRow)) code = ReadCode(QLatin1String(codeRow), *text);
    // ResolveDateRange throws XBaseError when today or the period lies outside years 1 to 9999.
    if (const auto range = ResolveDateRange(code, today)) {
      from = data::ToQDate(range->from);
      to = data::ToQDate(range->to);
    } else if (const auto saved = find(dateRow)) {
      const CriteriaDates d = ParseCriteriaDates(QLatin1String(dateRow), *saved);
      from = d.from;
      to = d.to.value_or(d.from);
    }
  };
  // Without a code row, both the code and the dates stay as they were, even if a "Date:" row is
  // present.
  if (find(kSavedRangeCode)) period(kSavedRangeCode, kCritDate, v.rangeCode, v.from, v.to);
  if (find(kSavedRangeCode2)) period(kSavedRangeCode2, kCritDate2, v.rangeCode2, v.from2, v.to2);
  // Only the first date of the single-date "Date:" row is used; with today 2016-03-15, code 2
  // gives 2015-01-01.
  if (const auto text = find(kSavedYearStartCode)) {
    v.yearStartCode = ReadCode(QLatin1String(kSavedYearStartCode), *text);
    if (const auto start = ResolveYearStart(v.yearStartCode, today)) {
      v.single = data::ToQDate(start->from);
    } else if (const auto saved = find(kCritDate)) {
      v.single = ParseCriteriaDates(QLatin1String(kCritDate), *saved).from;
    }
  }
  // Lists and edits are replaced whether or not their row exists: a missing edit becomes "", and a
  // missing list row passes "" to ParseIdList.
  v.companies = ReadNumbers(QLatin1String(kCritCompanies), edit(kCritCompanies));
  v.branches = ReadNumbers(QLatin1String(kCritBranches), edit(kCritBranches));
  v.revCenters = edit(kCritRevCenters);
  v.items = edit(kCritItems);
  v.menuGroups = edit(kCritMenuGroups);
  v.discounts = edit(kCritDiscount);
  v.coupons = edit(kCritCoupon);
  // Unlike the edits, the start time keeps its previous value when there is no row.
  if (const auto start = find(kCritStartTime)) v.startTime = *start;
  v.details = flag(kCritDetails);
  v.openSessions = flag(kCritOpenSessions);
  v.zeroChecks = flag(kCritZeroChecks);
}

}  // namespace orv::reports
