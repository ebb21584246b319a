#pragma once
// How the console and the mail engine meet on a task: Task.DBF keeps the name in lower case in
// 30 characters; both sides compare names here, in code, because the table filter's LOWER()
// knows ASCII letters only.
#include <QString>

namespace orv::store {

inline constexpr int kTaskNameWidth = 30;  // Task.DBF TASKNAME C 30

// Whether the stored TASKNAME `stored` names task `taskName`: both trimmed, then equal but for
// the case of their letters (any script: " Übung " names "übung").
inline bool TaskNameMatches(const QString& stored, const QString& taskName) {
  return stored.trimmed().compare(taskName.trimmed(), Qt::CaseInsensitive) == 0;
}

// TASKNAME as the console stores task `name`: lower case.
inline QString StoredTaskName(const QString& name) { return name.toLower(); }

}  // namespace orv::store
