#pragma once
// The engine's error file: "ReprtError.txt" in the folder "OVReportsEngineErrors" beside the
// program, holding the message of the error that ended the last failing run (line 1) and the
// task name (line 2). Each failing run replaces it; a successful run leaves it alone.
#include <QString>

namespace orv::engine {

inline constexpr char kErrorFolder[] = "OVReportsEngineErrors";
inline constexpr char kErrorFileName[] = "ReprtError.txt";

// The error file of a program in `programFolder`.
QString ErrorFilePath(const QString& programFolder);

// Writes "<message>\r\n<taskName>\r\n" as UTF-8, replacing an earlier file through a temporary
// file renamed over it. Line breaks inside `message` become blanks, so the task name is always
// the second line. The folder is created when missing. Throws EngineError when the file
// cannot be written.
void WriteErrorFile(const QString& programFolder, const QString& message, const QString& taskName);

}  // namespace orv::engine
