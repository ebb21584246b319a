#pragma once
// The period a saved filter reports on the day the engine runs. A saved filter keeps the
// relative choice of the filter window ("DateRangID:", "DateRangID2:", "DateRangID3:") and the
// dates it showed ("Date:", "Date2:"); the engine recomputes the relative choice for today and
// falls back to the saved dates when the choice was "Set Manually".
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

#include "xbase/date.h"

namespace orv::engine {

inline constexpr char kCritRangeCode[] = "DateRangID:";
inline constexpr char kCritRangeCode2[] = "DateRangID2:";
inline constexpr char kCritYearStartCode[] = "DateRangID3:";

// The relative choices of one saved filter; 0 is "Set Manually".
struct RangeCodes {
  int range = 0;      // "DateRangID:" (0..8)
  int range2 = 0;     // "DateRangID2:" (0..8), second period of the item sales comparison
  int yearStart = 0;  // "DateRangID3:" (0..2), the single-date reports
};

// A code criterion's value: blanks or "" give 0, decimal digits their number. Throws
// EngineError naming `criterion` for any other text.
int ReadRangeCode(const QString& criterion, const QString& text);

// A report period: its first and last day, and the time of day (ms) at which it ends.
struct Period {
  QDate from;
  QDate to;
  int32_t toMillis = 0;
  friend bool operator==(const Period&, const Period&) = default;
};

// The first period on `today`: the year start of "DateRangID3:", replaced by the range of
// "DateRangID:" when that code gives one; when neither does (0, or a code it does not know),
// the saved "Date:" dates (reports/filters/criteria_dates.h; one date stands for both ends, ending at
// the end of that day). Throws EngineError when no code applies and `savedDate` is missing or
// cannot be read.
Period FirstPeriod(const RangeCodes& codes, const std::optional<QString>& savedDate, xb::Date today);

// The second period (item sales comparison) on `today`: "DateRangID2:", else the saved
// "Date2:" dates. Throws EngineError like FirstPeriod.
Period SecondPeriod(const RangeCodes& codes, const std::optional<QString>& savedDate2, xb::Date today);

}  // namespace orv::engine
