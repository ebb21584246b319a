#pragma once
// The scheduled job of a mailing task as the wizard makes it: the installation's mail engine
// with "/TaskName=" and the name as typed (one argument, blanks and all), made by the console.
#include <QString>

#include "scheduler/job.h"

namespace orv::console {

inline constexpr const char* kJobCreator = "Korvane";
inline constexpr const char* kEngineProgram = "zintrel";

// A new job `name` running the mail engine of `programFolder` for that task, with `comment`
// and the one trigger `trigger`.
scheduler::ScheduledJob MailingJob(const QString& name, const QString& programFolder, const QString& comment,
                                   const scheduler::Trigger& trigger);
// Whether `job` is one of the console's (its creator is "Korvane" in any letter case).
bool IsConsoleJob(const scheduler::ScheduledJob& job);

}  // namespace orv::console
