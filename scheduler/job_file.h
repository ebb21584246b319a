#pragma once
// The job file: one scheduled job as a small JSON document, its writer beside its reader. Text
// rather than binary so an administrator can read it; strict on reading, so a damaged or
// hand-edited file is refused with the reason instead of running something else.
//
// {"format": "orvenstar-job", "version": 1, "name": ..., "creator": ..., "comment": ...,
//  "account": ..., "runLevel": 0, "flags": 21, "timeProperties": [6 texts],
//  "actions": [{"kind": 0, "program": ..., "arguments": [...], "workingDirectory": ...,
//               "mailFrom" ... "mailServer", "messageTitle", "messageText"}],
//  "triggers": [{"type": 1, "beginDate": "2026-12-14", "startTime": "09:00:00",
//                "daysInterval": 1, "weeksInterval": 0, "daysOfTheWeek": 0, "days": 0,
//                "months": 0, "whichWeeks": 0, "userName": "", "connectionType": 0}]}
#include <QByteArray>
#include <QString>

#include "scheduler/job.h"

namespace orv::scheduler {

inline constexpr const char* kJobFormat = "orvenstar-job";
inline constexpr int kJobFormatVersion = 1;

// The bytes of `job`'s file.
QByteArray WriteJobFile(const ScheduledJob& job);
// The job held in `bytes`; `fileName` only names the file in messages. Throws SchedulerError
// for malformed JSON, another format or a newer version, a missing or mistyped member, or a
// value out of its range (trigger type, day/month/week bits, intervals, action kind).
ScheduledJob ReadJobFile(const QByteArray& bytes, const QString& fileName);

}  // namespace orv::scheduler
