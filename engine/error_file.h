#pragma once
// The engine's error files: "ReprtError.txt" holding the message of the error that ended a
// failing run (line 1) and the task name (line 2). Each task has its own, in a folder of its own
// under "OVReportsEngineErrors" beside the program, so runs of different tasks (side by side in
// one pass of the job runner) never replace each other's; a run that failed before it read a
// task name writes "OVReportsEngineErrors/ReprtError.txt". A successful run of the task renames
// its error file to "ReprtError.past.txt", so an error on record is always the latest run's.
#include <QString>

namespace orv::engine {

inline constexpr char kErrorFolder[] = "OVReportsEngineErrors";
inline constexpr char kErrorFileName[] = "ReprtError.txt";
inline constexpr char kPastErrorFileName[] = "ReprtError.past.txt";

// The error file of task `taskName` ("" = no task name) of a program in `programFolder`. The
// task's folder is named as its scheduled job's files are (scheduler::JobFolder::Key).
QString ErrorFilePath(const QString& programFolder, const QString& taskName);
// Where the task's error file goes once a later run of the task succeeded.
QString PastErrorFilePath(const QString& programFolder, const QString& taskName);

// Writes "<message>\r\n<taskName>\r\n" as UTF-8 into the task's error file, replacing an earlier
// one through a temporary file renamed over it. Line breaks inside `message` become blanks, so
// the task name is always the second line. Folders are created when missing. Throws
// EngineError when the file cannot be written.
void WriteErrorFile(const QString& programFolder, const QString& message, const QString& taskName);

// After a successful run of `taskName`: its error file, when there is one, becomes the past
// error file (replacing an older one). Throws EngineError when it cannot be renamed.
void MarkErrorPast(const QString& programFolder, const QString& taskName);

}  // namespace orv::engine
