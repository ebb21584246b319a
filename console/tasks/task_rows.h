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

// Writes task `name` with `task`'s group, export type and comment and `filters`, whole: its
// TaskReports rows are written first under a new key (the new-record rule's ID, which no task or
// report row holds), then one record write makes them the task's: the new Task row for a new
// name, or the earlier row of that name taking the new key with the new fields. Other earlier
// rows of the name and the report rows of the earlier keys go afterwards. All of it holds
// Task.DBF's row-set lock, which the engine holds shared while it reads a task, so a reader sees
// the task before or after the save, never a mix, also when the console dies part-way. Returns
// the row as written. Throws with the reason, nothing written, for a name longer than TASKNAME
// holds, no saved filter, or a failed check ("Must Enter Task Name", "Must Select Recipient
// Group ", "Must Select Export Type").
TaskRecord SaveTask(store::TdmZR& dm, const QString& name, const TaskRecord& task, const std::vector<SavedFilterRef>& filters);

// Deletes every task row of `name` and then their TaskReports rows (under the row-set lock).
// Returns how many task rows went. Throws with the table's error; rows already deleted stay
// deleted.
int DeleteTask(store::TdmZR& dm, const QString& name);

// Changes task row `taskId`'s group and comment (its name and export type stay): one record write.
void UpdateTask(store::TdmZR& dm, int taskId, int recGroupId, const QString& comment);

// Changes task row `taskId`'s group and comment and makes `filters` its saved filters, whole, as
// SaveTask does: the new report rows under a new key, then one record write of the task row
// with the new key, group and comment; the earlier report rows go last. Returns the task row's
// new ID. Throws when `filters` is empty or the task row is gone (nothing changed then).
int UpdateTask(store::TdmZR& dm, int taskId, int recGroupId, const QString& comment, const std::vector<SavedFilterRef>& filters);

// The same with the group and comment kept. Returns the task row's new ID.
int ReplaceTaskFilters(store::TdmZR& dm, int taskId, const std::vector<SavedFilterRef>& filters);

}  // namespace orv::console
