#include "console/tasks/task_rows.h"

#include <functional>
#include <stdexcept>

#include "data/table_use.h"
#include "store/dm_zr.h"
#include "store/task_names.h"
#include "xbase/builder.h"
#include "xbase/lock.h"

namespace orv::console {

namespace {

int Int(data::Dataset& ds, const char* field) { return ds.FieldByName(QLatin1String(field)).AsInteger(); }
QString Text(data::Dataset& ds, const char* field) { return ds.FieldByName(QLatin1String(field)).AsString().trimmed(); }
void Set(data::Dataset& ds, const char* field, const QVariant& v) { ds.FieldByName(QLatin1String(field)).SetValue(v); }

xb::Term OfTask(int taskId) { return xb::Term::Field("TASKID") == xb::Term::Int(taskId); }

void AppendFilters(store::TdmZR& dm, int taskId, const std::vector<SavedFilterRef>& filters) {
  data::OpenedFor use(dm.tblTaskReports, OfTask(taskId));
  for (const SavedFilterRef& f : filters) {
    use->Append();
    Set(*use, "TASKID", taskId);
    Set(*use, "FILTERID", f.id);
    Set(*use, "FILTERNAME", f.name);
    use->Post();
  }
}

// The task row's fields as SaveTask writes them; an export type below 0 stays empty, so the
// table's check names it.
void FillTaskRow(data::Dataset& ds, const QString& stored, const TaskRecord& task) {
  Set(ds, "TASKNAME", stored);
  Set(ds, "RECGROUPID", task.recGroupId);
  Set(ds, "EXPORTTYPE", task.exportType >= 0 ? QVariant(task.exportType) : QVariant());
  Set(ds, "COMMENT", task.comment);
}

void CheckNameAndFilters(const QString& name, const std::vector<SavedFilterRef>& filters) {
  // A name of blanks only would reach the engine empty: refused as no name at all.
  if (name.trimmed().isEmpty()) throw std::runtime_error("Must Enter Task Name");
  // A longer name would be cut in the table while the job carries it whole, and the engine
  // would then never find the task.
  if (store::StoredTaskName(name).size() > store::kTaskNameWidth)
    throw std::runtime_error(QStringLiteral("The task name \"%1\" is longer than %2 characters").arg(name).arg(store::kTaskNameWidth).toStdString());
  if (filters.empty()) throw std::runtime_error("Select at least one saved report for the task");
}

// Deletes the rows of `handle` (opened on `condition`) that `doomed` picks; returns how many.
template <typename Pick>
int DeleteRows(data::DbfDataset& handle, const std::optional<xb::Term>& condition, Pick&& doomed) {
  data::OpenedFor use(handle, condition);
  int deleted = 0;
  for (use->First(); !use->Eof();) {
    if (doomed(*use)) {
      use->Delete();  // the next row becomes current
      ++deleted;
    } else {
      use->Next();
    }
  }
  return deleted;
}

xb::RowSetLock LockTasks(store::TdmZR& dm) {
  return xb::RowSetLock(dm.dbZRKQ.TablePath(dm.tblTask.tableName()), xb::LockKind::Exclusive, dm.settings.lockTimeoutMs);
}

// The one record write that makes a task's new report rows, already written under `newId`, its
// rows: task row `oldId` takes the new key together with `change`. Before it the engine reads the
// task as it was; after it, as saved.
void SwitchTaskRow(store::TdmZR& dm, int oldId, int newId, const std::function<void(data::Dataset&)>& change) {
  data::OpenedFor use(dm.tblTask, xb::Term::Field("ID") == xb::Term::Int(oldId));
  if (use->Eof()) throw std::runtime_error(QStringLiteral("There is no task row %1").arg(oldId).toStdString());
  use->Edit();
  change(*use);
  Set(*use, "ID", newId);
  use->Post();
}

// Task row `taskId` with `filters` as its report rows and `change` made, as one switch; the rows
// it had go afterwards. Returns the task row's new ID.
int ReplaceTaskRow(store::TdmZR& dm, int taskId, const std::vector<SavedFilterRef>& filters,
                   const std::function<void(data::Dataset&)>& change) {
  if (filters.empty()) throw std::runtime_error("Select at least one saved report for the task");
  const xb::RowSetLock lock = LockTasks(dm);
  int newId = 0;
  {
    data::OpenedFor use(dm.tblTask, std::nullopt);
    use->Append();  // the new-record event gives a key no task or report row holds
    newId = Int(*use, "ID");
    use->Cancel();
  }
  AppendFilters(dm, newId, filters);
  SwitchTaskRow(dm, taskId, newId, change);
  DeleteRows(dm.tblTaskReports, OfTask(taskId), [](data::Dataset&) { return true; });
  return newId;
}

}  // namespace

std::vector<SavedFilterRef> SavedFilters(store::TdmZR& dm) {
  data::OpenedFor use(dm.tblGetReportsFilters, std::nullopt);
  std::vector<SavedFilterRef> out;
  for (use->First(); !use->Eof(); use->Next()) out.push_back({Int(*use, "ID"), Text(*use, "FILTERNAME")});
  return out;
}

std::vector<RecipientGroupRef> RecipientGroups(store::TdmZR& dm) {
  data::OpenedFor use(dm.LKPtblRecipientGroups, std::nullopt);
  std::vector<RecipientGroupRef> out;
  for (use->First(); !use->Eof(); use->Next()) out.push_back({Int(*use, "ID"), Text(*use, "NAME")});
  return out;
}

std::vector<TaskRecord> FindTasks(store::TdmZR& dm, const QString& name) {
  data::OpenedFor use(dm.tblTask, std::nullopt);
  std::vector<TaskRecord> out;
  for (use->First(); !use->Eof(); use->Next()) {
    if (!store::TaskNameMatches(Text(*use, "TASKNAME"), name)) continue;
    out.push_back({Int(*use, "ID"), Text(*use, "TASKNAME"), Int(*use, "RECGROUPID"), Int(*use, "EXPORTTYPE"),
                   use->FieldByName(QStringLiteral("COMMENT")).AsString().trimmed()});
  }
  return out;
}

std::vector<SavedFilterRef> TaskFilters(store::TdmZR& dm, int taskId) {
  data::OpenedFor use(dm.tblTaskReports, OfTask(taskId));
  std::vector<SavedFilterRef> out;
  for (use->First(); !use->Eof(); use->Next()) out.push_back({Int(*use, "FILTERID"), Text(*use, "FILTERNAME")});
  return out;
}

void CheckTask(store::TdmZR& dm, const QString& name, const TaskRecord& task, const std::vector<SavedFilterRef>& filters) {
  CheckNameAndFilters(name, filters);
  data::OpenedFor use(dm.tblTask, std::nullopt);
  use->Append();
  FillTaskRow(*use, store::StoredTaskName(name), task);
  if (use->BeforePost) use->BeforePost(*use);  // the checks Post would run; the row is never posted
  use->Cancel();
}

TaskRecord SaveTask(store::TdmZR& dm, const QString& name, const TaskRecord& task, const std::vector<SavedFilterRef>& filters) {
  CheckNameAndFilters(name, filters);
  const QString stored = store::StoredTaskName(name);
  const xb::RowSetLock lock = LockTasks(dm);
  const std::vector<TaskRecord> earlier = FindTasks(dm, name);

  TaskRecord written = task;
  written.name = stored;
  {
    data::OpenedFor use(dm.tblTask, std::nullopt);
    use->Append();  // the new-record event gives the new key
    FillTaskRow(*use, stored, task);
    if (use->BeforePost) use->BeforePost(*use);  // the table's checks, before anything is written
    written.id = Int(*use, "ID");
    use->Cancel();
  }
  AppendFilters(dm, written.id, filters);
  if (earlier.empty()) {
    data::OpenedFor use(dm.tblTask, std::nullopt);
    use->Append();
    FillTaskRow(*use, stored, task);
    Set(*use, "ID", written.id);
    use->Post();
  } else {
    SwitchTaskRow(dm, earlier.front().id, written.id, [&](data::Dataset& ds) { FillTaskRow(ds, stored, task); });
  }
  // What is left of the earlier rows no longer names this task's reports.
  for (size_t i = 1; i < earlier.size(); ++i)
    DeleteRows(dm.tblTask, xb::Term::Field("ID") == xb::Term::Int(earlier[i].id),
               [&](data::Dataset& ds) { return store::TaskNameMatches(Text(ds, "TASKNAME"), name); });
  for (const TaskRecord& old : earlier) DeleteRows(dm.tblTaskReports, OfTask(old.id), [](data::Dataset&) { return true; });
  return written;
}

int DeleteTask(store::TdmZR& dm, const QString& name) {
  const xb::RowSetLock lock = LockTasks(dm);
  const std::vector<TaskRecord> rows = FindTasks(dm, name);
  // The task rows go first: report rows without their task row are never read.
  const int deleted =
      DeleteRows(dm.tblTask, std::nullopt, [&](data::Dataset& ds) { return store::TaskNameMatches(Text(ds, "TASKNAME"), name); });
  for (const TaskRecord& row : rows) DeleteRows(dm.tblTaskReports, OfTask(row.id), [](data::Dataset&) { return true; });
  return deleted;
}

int UpdateTask(store::TdmZR& dm, int taskId, int recGroupId, const QString& comment, const std::vector<SavedFilterRef>& filters) {
  return ReplaceTaskRow(dm, taskId, filters, [&](data::Dataset& ds) {
    Set(ds, "RECGROUPID", recGroupId);
    Set(ds, "COMMENT", comment);
  });
}

void UpdateTask(store::TdmZR& dm, int taskId, int recGroupId, const QString& comment) {
  data::OpenedFor use(dm.tblTask, xb::Term::Field("ID") == xb::Term::Int(taskId));
  if (use->Eof()) throw std::runtime_error(QStringLiteral("There is no task row %1").arg(taskId).toStdString());
  use->Edit();
  Set(*use, "RECGROUPID", recGroupId);
  Set(*use, "COMMENT", comment);
  use->Post();
}

int ReplaceTaskFilters(store::TdmZR& dm, int taskId, const std::vector<SavedFilterRef>& filters) {
  return ReplaceTaskRow(dm, taskId, filters, [](data::Dataset&) {});
}

}  // namespace orv::console
