#pragma once
// One task row of a run: its saved filters exported through the report modules, then one
// message with the exported files to the recipients of its group.
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/progress_log.h"
#include "mail/settings.h"
#include "store/task_names.h"
#include "xbase/date.h"

namespace orv::store {
class TdmZR;
}
namespace orv::reports {
struct ReportContext;
class ReportModules;
}  // namespace orv::reports

namespace orv::engine {

// What every task row of a run uses.
struct MailingContext {
  reports::ReportContext& reports;  // the data module and the program's folders
  reports::ReportModules& modules;
  mail::SmtpSettings smtp;
  xb::Date today;  // the day relative date choices are computed for, taken once per run
  ProgressLog log;
};

// One TaskReports.DBF row: a saved filter and the name its export gets.
struct ReportLine {
  int filterId = 0;
  QString name;
};

struct TaskRow {
  int id = 0;
  QString name;        // TASKNAME as stored
  int exportType = 0;  // 0 spreadsheet (.xls), 1 PDF
  int groupId = 0;     // RECGROUPID
  QString comment;     // the message body
  std::vector<ReportLine> lines;  // its TaskReports.DBF rows, read with the row
};

using store::TaskNameMatches;

// The live Task.DBF rows whose TASKNAME matches `taskName` (TaskNameMatches), in record order,
// each with its report lines in record order (through tblTaskEng and tblTaskReportsEng, closed
// again). Read in one go while Task.DBF's row-set lock is held shared, so a console saving the
// task is seen before or after its save, never during it. Throws xb::LockError when a save
// holds the table past the lock time-out.
std::vector<TaskRow> FindTaskRows(store::TdmZR& dm, const QString& taskName);

// Replays the saved filter of `line`, computes its period for ctx.today, writes that period into
// its "Date:" (and "Date2:") criterion, removes the earlier export file and exports the report
// as type `exportType` under the line's name. Returns the exported file. Throws when anything
// fails, also when the report run ended without leaving the file.
QString ExportReportLine(MailingContext& ctx, const ReportLine& line, uint8_t exportType);

// The whole task row: checks its export type, report lines (row.lines), recipient group and recipients
// before anything is exported or any connection is made, exports every line and sends one
// message with subject `subject`, holding the installation's MailReportsLock from the first
// export until the message is sent. Returns false when the row lists no saved filter (nothing is
// exported or sent). Throws on the first failure; nothing is sent then.
bool MailTaskRow(MailingContext& ctx, const TaskRow& row, const QString& subject);

}  // namespace orv::engine
