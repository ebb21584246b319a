/*
 * Turns one task row into one mail. FindTaskRows reads the matching Task.DBF rows and their
 * TaskReports.DBF lines under a shared row-set lock. MailTaskRow then checks the export type, the
 * line names, the recipient group and every address before anything is exported. While it holds
 * MailReportsLock, ExportReportLine replays each saved filter, rewrites its date criteria in
 * dm.tblFilters and has the report module write the file. Finally one message carries those files
 * as attachments. Any failure throws an EngineError naming the task row or saved filter, and
 * nothing is sent then.
 */
#include "engine/task_mailing.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include "data/table_use.h"
#include "engine/engine_error.h"
#include "engine/mail_reports_lock.h"
#include "engine/recipients.h"
#include "engine/report_period.h"
#include "engine/saved_filter.h"
#include "mail/smtp_client.h"
#include "mail/validation.h"
#include "reports/filters/criteria.h"
#include "reports/core/export_file.h"
#include "reports/core/report_context.h"
#include "reports/core/report_modules.h"
#include "store/dm_zr.h"
#include "xbase/builder.h"
#include "xbase/lock.h"

namespace orv::engine {

namespace {

constexpr int kItemSalesComparisonKey = 512;  // the one report with a second period

// A period's start is the whole of its first day, from midnight.
QDateTime Start(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// The end time is toMillis milliseconds after the start of p.to; for example 86399999 gives
// 23:59:59.999 on that day.
QDateTime End(const Period& p) { return QDateTime(p.to, QTime::fromMSecsSinceStartOfDay(p.toMillis)); }

// Used only in the log line; MailTaskRow has already rejected any type other than the two known
// ones, so the fallback here means spreadsheet.
QString ExportTypeName(uint8_t type) { return type == reports::kExportPdf ? QStringLiteral("PDF") : QStringLiteral("spreadsheet"); }

}  // namespace

namespace {

// Reads the TaskReports.DBF lines of one task, in record order, through a table opened with a
// TASKID filter that the OpenedFor guard closes again at scope end.
std::vector<ReportLine> ReportLinesOf(store::TdmZR& dm, int taskId) {
  data::OpenedFor use(dm.tblTaskReportsEng, xb::Term::Field("TASKID") == xb::Term::Int(taskId));
  data::DbfDataset& lines = *use;
  std::vector<ReportLine> found;
  for (lines.First(); !lines.Eof(); lines.Next())
    found.push_back({lines.FieldByName(QStringLiteral("FILTERID")).AsInteger(),
                     lines.FieldByName(QStringLiteral("FILTERNAME")).AsString()});
  return found;
}

}  // namespace

std::vector<TaskRow> FindTaskRows(store::TdmZR& dm, const QString& taskName) {
  // The shared lock lives for the whole function, including the report-line reads after the inner
  // block, so a task row and its lines come from the same side of a save.
  const xb::RowSetLock lock(dm.dbZRKQ.TablePath(dm.tblTaskEng.tableName()), xb::LockKind::Shared,
                            dm.settings.lockTimeoutMs, dm.session.options());
  std::vector<TaskRow> rows;
  {
    // Compared here rather than in a table filter: the filter's LOWER knows ASCII letters only.
    data::OpenedFor use(dm.tblTaskEng, std::nullopt);
    data::DbfDataset& tasks = *use;
    for (tasks.First(); !tasks.Eof(); tasks.Next()) {
      // Every matching row is kept, so several rows may share a name.
      if (!TaskNameMatches(tasks.FieldByName(QStringLiteral("TASKNAME")).AsString(), taskName)) continue;
      TaskRow row;
      row.id = tasks.FieldByName(QStringLiteral("ID")).AsInteger();
      row.name = tasks.FieldByName(QStringLiteral("TASKNAME")).AsString();
      row.exportType = tasks.FieldByName(QStringLiteral("EXPORTTYPE")).AsInteger();
      row.groupId = tasks.FieldByName(QStringLiteral("RECGROUPID")).AsInteger();
      row.comment = tasks.FieldByName(QStringLiteral("COMMENT")).AsString();
      rows.push_back(row);
    }
  }
  // The task table's scope has ended here; each row gets its own filtered open of TaskReports.DBF,
  // still under the lock.
  for (TaskRow& row : rows) row.lines = ReportLinesOf(dm, row.id);
  return rows;
}

QString ExportReportLine(MailingContext& ctx, const ReportLine& line, uint8_t exportType) {
  store::TdmZR& dm = ctx.reports.dm;
  const SavedFilter saved = ReplaySavedFilter(dm, line.filterId);
  const reports::CriteriaRows rows(dm.tblFilters);
  // Every line of a run resolves its relative choices against the same ctx.today, combined with
  // the saved filter's codes and its stored Date: criterion.
  const Period first = FirstPeriod(saved.codes, rows.Value(QLatin1String(reports::kCritDate)), ctx.today);
  std::optional<Period> second;
  // Only this report key gets a second period; for any other key Date2 is neither read nor
  // rewritten.
  if (saved.reportKey == kItemSalesComparisonKey)
    second = SecondPeriod(saved.codes, rows.Value(QLatin1String(reports::kCritDate2)), ctx.today);
  // The templates print these rows: they must show the period actually reported.
  reports::CriteriaWriter criteria(dm.tblFilters);
  criteria.ReplacePeriod(QLatin1String(reports::kCritDate), first.from, first.to);
  if (second) criteria.ReplacePeriod(QLatin1String(reports::kCritDate2), second->from, second->to);

  reports::TdmReport& module = ctx.modules.Module(saved.reportKey);
  // The file is named after the line, which is why MailTaskRow rejects two lines with the same
  // name.
  const QString target = *reports::ExportPath(ctx.reports.paths.mailReports, exportType, line.name);
  // Whatever an earlier run left under this name must not pass for this run's report.
  reports::RemoveOldExport(target);
  ctx.log(QStringLiteral("exporting saved filter \"%1\" (report key %2, %3 - %4) as %5 to %6")
              .arg(line.name)
              .arg(saved.reportKey)
              .arg(first.from.toString(Qt::ISODate), first.to.toString(Qt::ISODate), ExportTypeName(exportType), target));
  // The comparison report is run with both periods' start and end times, any other report with the
  // first period only.
  if (second)
    module.DisplayReport(false, exportType, Start(first.from), End(first), Start(second->from), End(*second), line.name);
  else
    module.DisplayReport(false, exportType, Start(first.from), End(first), line.name);
  const QFileInfo written(target);
  // A missing or empty file is a failure even when DisplayReport returned normally; since the old
  // file was removed above, a file found here is this run's.
  if (!written.isFile() || written.size() == 0)
    throw EngineError(QStringLiteral("the report run ended without writing %1").arg(target));
  return target;
}

bool MailTaskRow(MailingContext& ctx, const TaskRow& row, const QString& subject) {
  store::TdmZR& dm = ctx.reports.dm;
  const QString rowName = QStringLiteral("Task \"%1\" (ID %2)").arg(row.name).arg(row.id);
  // Checked first, so a row with an unknown type fails before its group is read or anything is
  // exported.
  if (row.exportType != reports::kExportSpreadsheet && row.exportType != reports::kExportPdf)
    throw EngineError(QStringLiteral("%1 has export type %2; only 0 (spreadsheet) and 1 (PDF) are known")
                          .arg(rowName)
                          .arg(row.exportType));
  const auto exportType = static_cast<uint8_t>(row.exportType);

  const std::vector<ReportLine>& lines = row.lines;
  // A row without lines returns before its group is read, so a bad group on such a row is not
  // reported.
  if (lines.empty()) {
    ctx.log(QStringLiteral("%1 lists no saved filter; nothing is sent for it").arg(rowName));
    return false;
  }
  // For example lines named Sales, Stock, Sales fail on the third, before any export, since both
  // Sales exports would go to the same path.
  QSet<QString> names;
  for (const ReportLine& line : lines) {
    if (names.contains(line.name))
      throw EngineError(QStringLiteral("%1 exports two saved filters under the name \"%2\"; the second would replace "
                                       "the first before the mail is sent")
                            .arg(rowName, line.name));
    names.insert(line.name);
  }

  RecipientGroup group;
  try {
    // Errors from reading the group are rethrown with the task row's name in front.
    group = ReadRecipientGroup(dm, row.groupId);
  } catch (const EngineError& e) {
    throw EngineError(QStringLiteral("%1: %2").arg(rowName, QString::fromUtf8(e.what())));
  }
  mail::Message message;
  // Every address is checked here, before the first export: a bad one is named by the
  // recipient's ID, as the Recipients window shows it, not found after minutes of exporting.
  for (const GroupMember& member : GroupMembers(dm, group.mask)) {
    try {
      mail::CheckAddress(QStringLiteral("recipient ID %1 (\"%2\") address")
                             .arg(member.id)
                             .arg(QString::fromStdString(member.mailbox.name))
                             .toStdString(),
                         member.mailbox.address);
    } catch (const std::exception& e) {
      throw EngineError(QStringLiteral("%1: %2").arg(rowName, QString::fromUtf8(e.what())));
    }
    message.recipients.push_back(member.mailbox);
  }
  // A group resolving to no members fails here, still before the lock is taken or any export runs.
  if (message.recipients.empty())
    throw EngineError(QStringLiteral("%1: the recipient group %2 (\"%3\") has no recipients")
                          .arg(rowName)
                          .arg(group.id)
                          .arg(group.name));

  // From the first export until the message is sent, no other run writes into MailReports.
  const MailReportsLock lock(ctx.reports.paths.mailReports, ctx.log);
  // Each file is attached by full path under its bare file name; a failing line is rethrown naming
  // its saved filter, and the lock is released as the exception leaves.
  for (const ReportLine& line : lines) {
    try {
      const QString file = ExportReportLine(ctx, line, exportType);
      message.attachments.push_back({file.toStdString(), QFileInfo(file).fileName().toStdString()});
    } catch (const std::exception& e) {
      throw EngineError(QStringLiteral("Saved filter \"%1\" (ID %2): %3").arg(line.name).arg(line.filterId).arg(QString::fromUtf8(e.what())));
    }
  }

  // The SMTP user name serves as both sender name and sender address.
  const std::string sender = ctx.smtp.username;
  message.fromName = sender;
  message.fromAddress = sender;
  message.subject = subject.toStdString();
  // The task's COMMENT goes out as the body as stored.
  message.body = row.comment.toStdString();
  ctx.log(QStringLiteral("sending \"%1\" with %2 file(s) to %3 recipient(s) of group \"%4\" through %5:%6")
              .arg(subject)
              .arg(message.attachments.size())
              .arg(message.recipients.size())
              .arg(group.name, QString::fromStdString(ctx.smtp.host))
              .arg(ctx.smtp.port));
  mail::SendMail(ctx.smtp, message, [&ctx](std::string_view protocolLine) {
    // The dialogue is worth a log; libcurl's notes on each TLS record are not.
    if (protocolLine.rfind("* TLSv", 0) == 0) return;
    // The string_view is converted by its explicit length, as it need not end in a null byte.
    ctx.log(QStringLiteral("smtp %1").arg(QString::fromUtf8(protocolLine.data(), static_cast<qsizetype>(protocolLine.size()))));
  });
  ctx.log(QStringLiteral("sent \"%1\"").arg(subject));
  // true is returned only once SendMail has returned without throwing.
  return true;
}

}  // namespace orv::engine
