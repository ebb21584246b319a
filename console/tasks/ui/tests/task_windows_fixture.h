#pragma once
// What the task window tests share: a temporary installation (prepared tables, three saved
// filters, two recipient groups, the job folder), the user played by FakePrompts, a fixed
// clock, mailing jobs made as the wizard makes them, and python3-dbfread reading the task rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QStringList>
#include <string>
#include <vector>

#include "console/tasks/mailing_job.h"
#include "console/tasks/task_rows.h"
#include "scheduler/job_folder.h"
#include "store/tests/store_fixture.h"
#include "testsupport/fake_prompts.h"
#include "testsupport/qt_print.h"

namespace orv::console::testing {

// The texts of the ticked items of a tick list, in list order.
inline QStringList Ticked(const QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->checkState() == Qt::Checked) out << list.item(i)->text();
  return out;
}

class TaskWindowsTest : public ::testing::Test {
 protected:
  TaskWindowsTest() {
    using store::testing::PlantRow;
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{{1, "Sales"}, {2, "Items"}, {3, "Refunds"}})
      PlantRow(store_.Kq("FilterMaster.DBF"), {{"ID", id}, {"FILTERNAME", QString::fromLatin1(name)}, {"REPORTKEY", 1}});
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{{1, "Managers"}, {2, "Owners"}})
      PlantRow(store_.Kq("RecipientGroups.DBF"), {{"ID", id}, {"NAME", QString::fromLatin1(name)}, {"GUSERS", 3}, {"ACTIVE", true}});
  }

  store::TdmZR& dm() { return *store_.dm; }
  QString folder() const { return store_.dir.qpath(); }

  // A daily trigger at `hour`:00 from `begin`.
  static scheduler::Trigger Daily(QDate begin, int hour) {
    scheduler::Trigger t;
    t.type = scheduler::TTriggerType::ttDaily;
    t.beginDate = begin;
    t.startTime = QTime(hour, 0);
    t.details.daysInterval = 1;
    return t;
  }
  // A task as the wizard makes it: the job (MailingJob) and its rows (group 2, PDF, Sales and
  // Items). Returns the job as saved.
  scheduler::ScheduledJob WizardTask(const QString& name, const scheduler::Trigger& trigger,
                                     const std::vector<SavedFilterRef>& filters = {{1, QStringLiteral("Sales")}, {2, QStringLiteral("Items")}}) {
    scheduler::ScheduledJob job = MailingJob(name, folder(), QStringLiteral("Job comment"), trigger);
    jobs_.Save(job);
    SaveTask(dm(), name, TaskRecord{0, {}, 2, 1, QStringLiteral("Row comment")}, filters);
    return job;
  }
  QByteArray JobBytes(const QString& name) const {
    QFile f(jobs_.JobFile(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The live rows of a KQDB table as python3-dbfread reads them.
  QJsonArray Rows(const std::string& table) {
    return store::testing::DbfReadPeer({store_.Kq(table)})[QString::fromStdString(table)].toObject()[QStringLiteral("records")].toArray();
  }
  // "TASKNAME|RECGROUPID|EXPORTTYPE|COMMENT" of each live Task.DBF row.
  QStringList TaskRows() {
    QStringList out;
    for (const auto& v : Rows("Task.DBF")) {
      const QJsonObject r = v.toObject();
      out << QStringLiteral("%1|%2|%3|%4").arg(r[QStringLiteral("TASKNAME")].toString(), QString::number(r[QStringLiteral("RECGROUPID")].toInt()),
                                               QString::number(r[QStringLiteral("EXPORTTYPE")].toInt()), r[QStringLiteral("COMMENT")].toString());
    }
    return out;
  }
  // "TASKID|FILTERID|FILTERNAME" of each live TaskReports.DBF row.
  QStringList TaskReportRows() {
    QStringList out;
    for (const auto& v : Rows("TaskReports.DBF")) {
      const QJsonObject r = v.toObject();
      out << QStringLiteral("%1|%2|%3").arg(QString::number(r[QStringLiteral("TASKID")].toInt()), QString::number(r[QStringLiteral("FILTERID")].toInt()),
                                            r[QStringLiteral("FILTERNAME")].toString());
    }
    return out;
  }

  store::testing::Store store_;
  scheduler::JobFolder jobs_ = scheduler::JobFolder::OfInstallation(store_.dir.qpath());
  testsupport::FakePrompts prompts_;
  const QDateTime now_{QDate(2026, 12, 14), QTime(10, 0)};
};

}  // namespace orv::console::testing
