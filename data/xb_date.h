#pragma once
// The one conversion between the table engine's dates and Qt's: both count Julian days.
#include <QDate>

#include "xbase/date.h"

namespace orv::data {

// REQUIRES: `d` is valid.
inline xb::Date ToXbDate(const QDate& d) { return xb::Date{static_cast<int32_t>(d.toJulianDay())}; }
inline QDate ToQDate(xb::Date d) { return QDate::fromJulianDay(d.jdn); }

}  // namespace orv::data
