/*
 * Holds the fixed lists of time entries the properties dialog offers and turns an entry such as "8
 * hours" into a duration text, so a stored duration can be matched back to a list position by
 * parsing each entry in turn.
 */
#include "console/tasks/time_texts.h"

namespace orv::console {

const QStringList& StopRunningEntries() {
  static const QStringList l{"1 hour", "2 hours", "4 hours", "8 hours", "12 hours", "1 day", "3 days"};
  return l;
}
const QStringList& RestartIntervalEntries() {
  static const QStringList l{"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"};
  return l;
}
const QStringList& DeleteAfterEntries() {
  static const QStringList l{"Immediately", "30 days", "90 days", "180 days", "365 days"};
  return l;
}
// Idle entries are the very same list object as the restart intervals, so the two lists can't
// differ.
const QStringList& IdleEntries() { return RestartIntervalEntries(); }
const QStringList& IdleWaitEntries() {
  static const QStringList l{"0 minutes", "1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour", "2 hours"};
  return l;
}

QString ParseTimeText(const QString& text) {
  const int blank = text.indexOf(QLatin1Char(' '));
  if (blank < 0) return text;
  const QString n = text.left(blank);
  // For "3 days" the blank is at 1, n is "3" and the unit 'd', giving "P3D"; "10 minutes" gives
  // "PT10M". An entry ending right after its blank has no unit letter and falls through to
  // minutes.
  const QChar unit = blank + 1 < text.size() ? text[blank + 1].toLower() : QChar();
  if (unit == QLatin1Char('d')) return QStringLiteral("P%1D").arg(n);
  if (unit == QLatin1Char('h')) return QStringLiteral("PT%1H").arg(n);
  return QStringLiteral("PT%1M").arg(n);
}

int GetTimeIndex(const QStringList& entries, const QString& duration) {
  if (duration.isEmpty()) return -1;
  for (int i = 0; i < entries.size(); ++i)
    if (ParseTimeText(entries[i]) == duration) return i;
  return -1;
}

}  // namespace orv::console
