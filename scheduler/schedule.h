#pragma once
// When a job runs: its triggers' run times in local time, one pure function of the trigger, an
// instant and a time zone, shared by the runner, the task list and the properties dialog.
//
// Local time is defined at the edges: a start time that a daylight-saving gap skips runs as
// many minutes after the gap as it lay inside it (02:30 in a one-hour gap at 02:00 runs at 03:30);
// a start time that an overlap repeats runs once, at its first occurrence.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "scheduler/job.h"

namespace orv::scheduler {

// Whether trigger `t` fires on the local day `day` (time triggers only; false for the others
// and for a trigger without a begin date).
bool FiresOn(const Trigger& t, const QDate& day);

// The instant at which local `day` and `time` happen in `zone`, under the gap and overlap rules above.
QDateTime LocalInstant(const QDate& day, const QTime& time, const QTimeZone& zone);

// The first run of `t` strictly after `after`, in `zone`; nullopt for an event trigger, a
// trigger without a begin date, or one that never fires again (looked for over eleven years).
std::optional<QDateTime> NextRun(const Trigger& t, const QDateTime& after, const QTimeZone& zone);

// The first run of any of `job`'s triggers strictly after `after`; nullopt for a disabled job.
std::optional<QDateTime> NextRunTime(const ScheduledJob& job, const QDateTime& after, const QTimeZone& zone);

// Whether `job` has a run in (from, to].
bool DueBetween(const ScheduledJob& job, const QDateTime& from, const QDateTime& to, const QTimeZone& zone);

// The trigger as a sentence ("At 09:00 every day, starting 14/12/2026"), dates in `locale`.
QString TriggerString(const Trigger& t, const QLocale& locale = QLocale());

}  // namespace orv::scheduler
