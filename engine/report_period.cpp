#include "engine/report_period.h"

#include "data/xb_date.h"
#include "engine/engine_error.h"
#include "reports/filters/criteria.h"
#include "reports/filters/criteria_dates.h"
#include "reports/filters/date_ranges.h"

namespace orv::engine {

namespace {

Period FromRange(const reports::DateRange& r) {
  return Period{data::ToQDate(r.from), data::ToQDate(r.to), r.to_millis};
}

Period SavedPeriod(const char* dateCriterion, const char* codeCriterion, int code,
                   const std::optional<QString>& saved) {
  const QString why = code == 0 ? QStringLiteral("its %1 is 0 (Set Manually)").arg(QLatin1String(codeCriterion))
                                : QStringLiteral("its %1 %2 names no date range").arg(QLatin1String(codeCriterion)).arg(code);
  if (!saved)
    throw EngineError(QStringLiteral("no report period: %1 and it has no %2 criterion").arg(why, QLatin1String(dateCriterion)));
  try {
    const reports::CriteriaDates dates = reports::ParseCriteriaDates(QLatin1String(dateCriterion), *saved);
    return Period{dates.from, dates.to.value_or(dates.from), reports::kEndOfDayMillis};
  } catch (const reports::CriteriaError& e) {
    throw EngineError(QStringLiteral("no report period: %1. %2").arg(why, QString::fromUtf8(e.what())));
  }
}

}  // namespace

int ReadRangeCode(const QString& criterion, const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  bool ok = false;
  const int code = t.toInt(&ok);
  if (!ok || code < 0 || !t.front().isDigit())
    throw EngineError(QStringLiteral("the criterion %1 holds \"%2\", which is no range code").arg(criterion, text));
  return code;
}

Period FirstPeriod(const RangeCodes& codes, const std::optional<QString>& savedDate, xb::Date today) {
  std::optional<reports::DateRange> range;
  if (codes.yearStart != 0) range = reports::ResolveYearStart(codes.yearStart, today);
  if (codes.range != 0) {
    if (auto r = reports::ResolveDateRange(codes.range, today)) range = r;
  }
  if (range) return FromRange(*range);
  // A single-date filter names its choice in DateRangID3:, the others in DateRangID:.
  const bool single = codes.yearStart != 0 && codes.range == 0;
  return single ? SavedPeriod(reports::kCritDate, kCritYearStartCode, codes.yearStart, savedDate)
                : SavedPeriod(reports::kCritDate, kCritRangeCode, codes.range, savedDate);
}

Period SecondPeriod(const RangeCodes& codes, const std::optional<QString>& savedDate2, xb::Date today) {
  if (codes.range2 != 0) {
    if (auto r = reports::ResolveDateRange(codes.range2, today)) return FromRange(*r);
  }
  return SavedPeriod(reports::kCritDate2, kCritRangeCode2, codes.range2, savedDate2);
}

}  // namespace orv::engine
