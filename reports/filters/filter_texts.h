#pragma once
// The fixed lists of the report-filter window: the texts of the relative-range combos (a
// text's position is its code, reports/filters/date_ranges.h) and of the day-start list.
#include <QString>
#include <QStringList>

namespace orv::reports {

// "Set Manually", "Today's Date", ... "Last Year": position = DateRangeCode.
const QStringList& DateRangeTexts();
// "Set Manually", "Current Year", "Last Year": position = YearStartCode.
const QStringList& YearStartTexts();
// The texts the combos show when a window opens.
inline constexpr char kInitialRangeText[] = "Today's Date";
inline constexpr char kInitialYearStartText[] = "Current Year";

// "12:00 AM", "01:00 AM", ... "11:00 PM": the 24 day-start hours.
const QStringList& StartTimeTexts();

}  // namespace orv::reports
