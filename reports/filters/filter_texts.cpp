/*
 * Builds each fixed combo list once, as a function-local static, so every caller gets a reference
 * to the same list for the whole run of the program.
 */
#include "reports/filters/filter_texts.h"

namespace orv::reports {

const QStringList& DateRangeTexts() {
  static const QStringList texts = {
      QStringLiteral("Set Manually"),  QStringLiteral("Today's Date"),  QStringLiteral("Yesterday's Date"),
      QStringLiteral("Current Week"),  QStringLiteral("Last Week"),     QStringLiteral("Current Month"),
      QStringLiteral("Last Month"),    QStringLiteral("Current Year"),  QStringLiteral("Last Year")};
  return texts;
}

const QStringList& YearStartTexts() {
  static const QStringList texts = {QStringLiteral("Set Manually"), QStringLiteral("Current Year"),
                                    QStringLiteral("Last Year")};
  return texts;
}

const QStringList& StartTimeTexts() {
  static const QStringList texts = [] {
    QStringList t;
    for (int h = 0; h < 24; ++h) {
      // Hour 0 shows as 12 and hours 13 to 23 as 1 to 11, so h=0 gives "12:00 AM", h=12 gives
      // "12:00 PM" and h=13 gives "01:00 PM".
      const int shown = h % 12 == 0 ? 12 : h % 12;
      // The width 2 with the fill character '0' pads one-digit hours, so 9 becomes "09".
      t << QStringLiteral("%1:00 %2").arg(shown, 2, 10, QLatin1Char('0')).arg(h < 12 ? u"AM" : u"PM");
    }
    return t;
  }();
  return texts;
}

}  // namespace orv::reports
