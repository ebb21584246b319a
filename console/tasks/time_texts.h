#pragma once
// The time properties as the properties dialog lists them: entries such as "8 hours" turned
// into duration texts ("PT8H") and back to a list position.
#include <QString>
#include <QStringList>

namespace orv::console {

// The entries of the lists, by the job's time property they show.
const QStringList& StopRunningEntries();     // "1 hour" ... "3 days"
const QStringList& RestartIntervalEntries();  // "1 minute" ... "1 hour"
const QStringList& DeleteAfterEntries();     // "Immediately", "30 days" ... "365 days"
const QStringList& IdleEntries();            // "1 minute" ... "1 hour"
const QStringList& IdleWaitEntries();        // "0 minutes" ... "2 hours"

// `ParseTimeText`: the characters before the first blank are the number n; the first letter
// after it chooses the unit: "d" gives "P<n>D", "h" "PT<n>H", any other "PT<n>M". A text
// without a blank is returned unchanged ("0", "Immediately"); "" gives "".
QString ParseTimeText(const QString& text);
// `GetTimeIndex`: the position of the first of `entries` that ParseTimeText turns into exactly
// `duration`; -1 when `duration` is empty or no entry gives it.
int GetTimeIndex(const QStringList& entries, const QString& duration);

}  // namespace orv::console
