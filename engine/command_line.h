#pragma once
// The engine's command line: "/TaskName=<name>", as the console registers the scheduled job.
#include <QString>
#include <QStringList>

namespace orv::engine {

// The task name of `arguments` (without the program name). Each argument loses its first
// character and is lower-cased as a whole; an argument whose part before the first "=" is
// "taskname" gives the part after it, trimmed; when several do, the last one wins. Any other
// argument is ignored. "" when no argument names a task.
QString TaskNameFromArguments(const QStringList& arguments);

}  // namespace orv::engine
