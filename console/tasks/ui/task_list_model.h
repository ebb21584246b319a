#pragma once
// The rows of the task list: one per job of the console, with the texts its columns show.
// The model holds a snapshot; it changes only when the window refreshes it, updates one row
// or removes deleted ones.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QFileIconProvider>
#include <QLocale>
#include <QTimeZone>
#include <optional>
#include <vector>

#include "scheduler/job.h"
#include "scheduler/job_folder.h"

namespace orv::console {

// One row of the list: the job and what its columns show.
struct TaskListRow {
  scheduler::ScheduledJob job;
  int status = 0;  // TTaskStatus value
  QString schedule, nextRun, lastRun;
  QString failure;  // why the last run failed ("" when it did not)
};

// The Status column's text of a job that is not running or disabled and whose last run failed.
inline constexpr char kFailedStatus[] = "Failed";

// The row of `job` in `jobs` at `now`: status, schedule (its triggers' texts), next run and
// last run ("Never" when there is none), dates in `locale`, and why the last run failed (the
// Status column then says "Failed", its tooltip the reason).
TaskListRow TaskRowOf(const scheduler::JobFolder& jobs, const scheduler::ScheduledJob& job, const QDateTime& now,
                      const QTimeZone& zone, const QLocale& locale = QLocale());
// A run time as the list shows it: short date and long time, "Never" when there is none.
QString RunTimeText(const std::optional<QDateTime>& at, const QLocale& locale = QLocale());

class TaskListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { Name = 0, Status, Schedule, NextRunTime, LastRunTime, Creator, ColumnCount };

  explicit TaskListModel(QObject* parent = nullptr);

  // Replaces every row.
  void SetRows(std::vector<TaskListRow> rows);
  // Replaces row `row` (REQUIRES 0 <= row < rowCount()).
  void SetRow(int row, TaskListRow value);
  // Removes row `row` (REQUIRES 0 <= row < rowCount()).
  void RemoveRow(int row);
  // The row `row` (REQUIRES 0 <= row < rowCount()); valid until the next change.
  const TaskListRow& At(int row) const { return rows_[static_cast<size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<TaskListRow> rows_;
  QFileIconProvider icons_;
};

}  // namespace orv::console
