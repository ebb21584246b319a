#pragma once
// The mailing task's rows: its Task.DBF row (name in lower case, recipient group, export type,
// comment) and one TaskReports.DBF row per saved filter it mails. The wizard, the properties
// dialog and the task list write them only through here, so a task never ends up with two
// sets of rows, with rows of a deleted task, or without its reports.
#include <QString>
#include <vector>

namespace orv::store {
class TdmZR;
}

namespace orv::console {

struct SavedFilterRef {
  int id = 0;     // FilterMaster.DBF ID
  QString name;   // FILTERNAME (the export's name)
  bool operator==(const SavedFilterRef&) const = default;
};

struct TaskRecord {
  int id = 0;
  QString name;        // TASKNAME as stored (lower case)
  int recGroupId = 0;  // RECGROUPID
  int exportType = 0;  // 0 "As XLSX file", 1 "As PDF file"; -1 none chosen (refused)
  QString comment;
};

struct RecipientGroupRef {
  int id = 0;
  QString name;
};

// Every saved filter in table order (through tblGetReportsFilters, closed again).
std::vector<SavedFilterRef> SavedFilters(store::TdmZR& dm);
// Every recipient group in table order (through LKPtblRecipientGroups, closed again).
std::vector<RecipientGroupRef> RecipientGroups(store::TdmZR& dm);
// The live task rows of task `name` (any case, blanks around ignored), in record order.
std::vector<TaskRecord> FindTasks(store::TdmZR& dm, const QString& name);
// The saved filters task `taskId` mails, in record order.
std::vector<SavedFilterRef> TaskFilters(store::TdmZR& dm, int taskId);

// The checks SaveTask makes before it writes anything, writing nothing: the name (not blank,
// fits TASKNAME), at least one saved filter, then the task table's own checks of the row
// ("Must Enter Task Name", "Must Select Recipient Group ", "Must Select Export Type"). Throws
// with the first failing check's message.
void CheckTask(store::TdmZR& dm, const QString& name, const TaskRecord& task, const std::vector<SavedFilterRef>& filters);

// Writes task `name` with `task`'s group, export type and comment and `filters`: the new Task
// row (its ID from the table's rule, its checks: "Must Enter Task Name", "Must Select Recipient
// Group ", "Must Select Export Type"), its TaskReports rows, and only then removes the earlier
// rows of that name with their TaskReports rows. Returns the new row. Throws with the reason
// (nothing written) for a name longer than TASKNAME holds, no saved filter, or a failed check.
TaskRecord SaveTask(store::TdmZR& dm, const QString& name, const TaskRecord& task, const std::vector<SavedFilterRef>& filters);

// Deletes every task row of `name` and their TaskReports rows. Returns how many task rows went.
// Throws with the table's error; rows already deleted stay deleted.
int DeleteTask(store::TdmZR& dm, const QString& name);

// Changes task row `taskId`'s group and comment (its name and export type stay).
void UpdateTask(store::TdmZR& dm, int taskId, int recGroupId, const QString& comment);

// Makes `filters` the saved filters of task `taskId`: the new rows first, then the earlier rows
// go, so a failure half-way leaves the task with reports. Throws when `filters` is empty.
void ReplaceTaskFilters(store::TdmZR& dm, int taskId, const std::vector<SavedFilterRef>& filters);

}  // namespace orv::console
