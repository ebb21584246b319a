/*
 * Turns a run's criteria rows into the printed block by walking the kPrinted table in order.
 * Entries whose filter the report's set lacks are skipped, and each remaining entry is formatted
 * by its Shown kind. A lookup takes the first row of a name. Flags are always printed; the other
 * kinds print only when their row exists.
 */
#include "reports/filters/selection_block.h"

#include <optional>

#include "reports/core/report_errors.h"
#include "reports/filters/criteria.h"
#include "reports/filters/criteria_dates.h"
#include "reports/filters/filter_kinds.h"

namespace orv::reports {

namespace {

// How a criterion is printed.
enum class Shown {
  Dates,  // a period, or one date for the single-date reports
  List,   // numbers; an empty row limits nothing
  Text,   // as it stands
  Flag,   // "Yes" or "No"
};

struct Printed {
  const char* name;
  TAvailableFilters kind;  // the filter the report must have
  Shown shown;
};

// The block's order.
constexpr Printed kPrinted[] = {
    {kCritDate, fltDate, Shown::Dates},
    {kCritDate2, fltDate2, Shown::Dates},
    {kCritCompanies, fltCompanies, Shown::List},
    {kCritBranches, fltBranches, Shown::List},
    {kCritRevCenters, fltRevCenter, Shown::List},
    {kCritCoupon, fltCoupon, Shown::List},
    {kCritDiscount, fltDiscount, Shown::List},
    {kCritItems, fltMenuItem, Shown::Text},
    {kCritMenuGroups, fltMenuGroup, Shown::Text},
    {kCritStartTime, fltStartTime, Shown::Text},
    {kCritOpenSessions, fltOpenSession, Shown::Flag},
    {kCritZeroChecks, fltZeroChecks, Shown::Flag},
    {kCritDetails, fltDetails, Shown::Flag},
};

QString DateText(const QDate& d) { return d.toString(QLatin1String(kSelectionDateFormat)); }

// A period prints as from, separator, to; a single-date report or a row with no end prints only
// the start. A row that ParseCriteriaDates rejects is printed unchanged.
QString PrintedDates(const QString& name, const QString& stored, bool singleDate) {
  try {
    const CriteriaDates d = ParseCriteriaDates(name, stored);
    if (singleDate || !d.to) return DateText(d.from);
    return DateText(d.from) + QLatin1String(kCriteriaDateSeparator) + DateText(*d.to);
  } catch (const CriteriaError&) {
    return stored;
  }
}

}  // namespace

std::vector<CriterionRow> SelectionBlock(int reportKey, const std::vector<CriterionRow>& criteria) {
  const TFilterList set = FilterSetOf(reportKey);
  // Single-date reports print one date even when the stored row holds a period.
  const bool singleDate = HasFilter(set, fltDateSingle);
  auto find = [&criteria](const QString& name) -> std::optional<QString> {
    for (const CriterionRow& r : criteria)
      if (r.name == name) return r.value;
    return std::nullopt;
  };
  std::vector<CriterionRow> out;
  for (const Printed& p : kPrinted) {
    // The first date row also applies to single-date reports, whose filter set need not hold
    // fltDate.
    const bool applies = p.kind == fltDate ? HasFilter(set, fltDate) || singleDate : HasFilter(set, p.kind);
    if (!applies) continue;
    const QString name = QLatin1String(p.name);
    const std::optional<QString> stored = find(name);
    switch (p.shown) {
      case Shown::Dates:
        if (stored) out.push_back({name, PrintedDates(name, *stored, singleDate)});
        break;
      case Shown::List:
        // A row of only blanks prints as "all"; a row with content prints as stored, without
        // trimming.
        if (stored) out.push_back({name, stored->trimmed().isEmpty() ? QLatin1String(kSelectionAll) : *stored});
        break;
      case Shown::Text:
        if (stored) out.push_back({name, *stored});
        break;
      case Shown::Flag:
        // A missing flag row prints "No", like a row ReadFlag reads as false.
        out.push_back({name, QLatin1String(stored && ReadFlag(*stored) ? kSelectionYes : kSelectionNo)});
        break;
    }
  }
  return out;
}

}  // namespace orv::reports
