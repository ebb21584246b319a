/*
 * Turns scheduled jobs into the text rows of the task list and serves them to Qt item views.
 * TaskRowOf computes all of a row's texts once: the status, the joined trigger texts, the next and
 * last run in the given zone and locale, and the failure reason. data() then only picks fields
 * from rows_. SetRows, SetRow and RemoveRow change rows_ inside the matching model signals, so
 * attached views and their selection stay in step.
 */
#include "console/tasks/ui/task_list_model.h"

#include <QFileInfo>

#include "scheduler/schedule.h"

namespace orv::console {

namespace {

// Joins each trigger's text with "; "; a job without triggers gets an empty schedule.
QString ScheduleText(const scheduler::ScheduledJob& job, const QLocale& locale) {
  QStringList parts;
  for (const scheduler::Trigger& t : job.triggers) parts << scheduler::TriggerString(t, locale);
  return parts.join(QStringLiteral("; "));
}

// The first Exec action decides the row's icon; a job with no Exec action gives an empty program
// path.
QString ProgramOf(const scheduler::ScheduledJob& job) {
  for (const scheduler::JobAction& a : job.actions)
    if (a.kind == scheduler::ActionKind::Exec) return a.program;
  return QString();
}

}  // namespace

QString RunTimeText(const std::optional<QDateTime>& at, const QLocale& locale) {
  // An empty optional and an invalid date-time both read "Never".
  if (!at || !at->isValid()) return QStringLiteral("Never");
  return locale.toString(at->date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(at->time(), QLocale::LongFormat);
}

TaskListRow TaskRowOf(const scheduler::JobFolder& jobs, const scheduler::ScheduledJob& job, const QDateTime& now,
                      const QTimeZone& zone, const QLocale& locale) {
  TaskListRow row;
  row.job = job;
  row.status = static_cast<int>(jobs.Status(job));
  row.schedule = ScheduleText(job, locale);
  const std::optional<QDateTime> next = scheduler::NextRunTime(job, now, zone);
  // The next run is computed from `now` in `zone`, then converted into `zone` for display; when
  // there is none the text is "Never".
  row.nextRun = RunTimeText(next ? std::optional<QDateTime>(next->toTimeZone(zone)) : std::nullopt, locale);
  const scheduler::JobState state = jobs.State(job.name);
  const QDateTime last = state.lastRun;
  row.lastRun = RunTimeText(last.isValid() ? std::optional<QDateTime>(last.toTimeZone(zone)) : std::nullopt, locale);
  // The recorded error text is preferred; without one the exit status is shown, e.g. a last result
  // of 2 gives "ended with exit status 2".
  if (state.failed())
    row.failure = !state.lastError.isEmpty() ? state.lastError : QStringLiteral("ended with exit status %1").arg(*state.lastResult);
  return row;
}

TaskListModel::TaskListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TaskListModel::SetRows(std::vector<TaskListRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TaskListModel::SetRow(int row, TaskListRow value) {
  // No bounds check is made here; dataChanged spans every column of the row, so views repaint all
  // of it.
  rows_[static_cast<size_t>(row)] = std::move(value);
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TaskListModel::RemoveRow(int row) {
  // The erase sits between begin and end so views and their shared selection model drop the row in
  // step with rows_.
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

int TaskListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
int TaskListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty value instead of reading outside rows_.
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const TaskListRow& r = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::DecorationRole && index.column() == Name) {
    // The program's icon by its name only: the file need not exist on this computer.
    return icons_.icon(QFileInfo(ProgramOf(r.job)));
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return QVariant();
  // "Failed" replaces the status text only for a Ready job; a running or disabled job keeps its
  // own status text, while the tooltip below still gives the failure.
  const bool failed = !r.failure.isEmpty() && r.status == static_cast<int>(scheduler::TTaskStatus::ts2Ready);
  // Only the Status column gets this tooltip. Other columns, and Status without a failure, fall
  // through to the switch, which gives the tooltip role the same text as the display role.
  if (role == Qt::ToolTipRole && index.column() == Status && !r.failure.isEmpty())
    return QStringLiteral("The last run failed: %1").arg(r.failure);
  switch (index.column()) {
    case Name: return r.job.name;
    case Status: return failed ? QString::fromLatin1(kFailedStatus) : scheduler::StatusText(r.status);
    case Schedule: return r.schedule;
    case NextRunTime: return r.nextRun;
    case LastRunTime: return r.lastRun;
    case Creator: return r.job.creator;
    default: return QVariant();
  }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  static const char* const titles[ColumnCount] = {"Name", "Status", "Schedule", "Next Run Time", "Last Run Time", "Creator"};
  // Sections outside 0 to ColumnCount-1 give an empty value.
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

}  // namespace orv::console
