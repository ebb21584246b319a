#include "engine/reports_engine_form.h"

#include <QFont>

#include "data/xb_date.h"
#include "engine/command_line.h"
#include "engine/engine_error.h"
#include "engine/error_file.h"
#include "engine/smtp_config.h"
#include "reports/core/report_context.h"
#include "store/dm_zr.h"

namespace orv::engine {

TReportsEngineForm::TReportsEngineForm(const QString& programFolder, const QStringList& arguments, const QDate& today,
                                       ProgressLog log)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      programFolder_(programFolder),
      arguments_(arguments),
      today_(today),
      log_(std::move(log)) {
  setWindowTitle(QStringLiteral("Orvenstar Reports Mailing Build No (14)"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setFixedSize(367, 245);
  show();
}

void TReportsEngineForm::LoadSmtpSettings(store::TdmZR& dm) {
  const SmtpConfig config = ReadSmtpConfig(dm, log_);
  vsSMTPHost = config.host;
  viSMTPPort = config.port;
  vsSMTPUserName = config.userName;
  vsSMTPPassword = config.password;
}

void TReportsEngineForm::ParseCommandLine() { VsTaskName = TaskNameFromArguments(arguments_); }

bool TReportsEngineForm::SendReport(reports::ReportContext& ctx, reports::ReportModules& modules) {
  try {
    RunTasks(ctx, modules);
  } catch (const std::exception& e) {
    RecordError(QString::fromUtf8(e.what()));
    return false;
  } catch (...) {
    RecordError(QStringLiteral("An unknown error ended the run"));
    return false;
  }
  if (!VsTaskName.isEmpty()) {
    // The task's earlier failure is over: its error file must no longer look current.
    try {
      MarkErrorPast(programFolder_, VsTaskName);
    } catch (const EngineError& e) {
      log_(QString::fromUtf8(e.what()));
    }
  }
  return true;
}

void TReportsEngineForm::RecordError(const QString& message) {
  log_(QStringLiteral("error: %1").arg(message));
  WriteErrorFile(programFolder_, message, VsTaskName);
  log_(QStringLiteral("the error is recorded in %1").arg(ErrorFilePath(programFolder_, VsTaskName)));
}

void TReportsEngineForm::RunTasks(reports::ReportContext& ctx, reports::ReportModules& modules) {
  // A console packing a table holds it exclusively for moments; a scheduled run waits that out
  // rather than lose its mailing.
  xb::Options& tables = ctx.dm.session.mutable_options();
  tables.exclusiveWaitMs = kHeldTableWaitMs;
  tables.exclusiveWaiting = [log = log_](const std::filesystem::path& table) {
    log(QStringLiteral("waiting up to %1 s for %2, which another program holds exclusively")
            .arg(kHeldTableWaitMs / 1000)
            .arg(QString::fromStdString(table.string())));
  };
  // The task name comes first, so an error reading the SMTP settings is recorded under it.
  VsTaskName.clear();
  ParseCommandLine();
  LoadSmtpSettings(ctx.dm);
  if (VsTaskName.isEmpty()) {
    log_(QStringLiteral("no task name on the command line (/TaskName=<name>); nothing to do"));
    return;
  }
  const std::vector<TaskRow> rows = FindTaskRows(ctx.dm, VsTaskName);
  if (rows.empty()) {
    log_(QStringLiteral("no task is named \"%1\"; nothing to do").arg(VsTaskName));
    return;
  }
  // Every line of the run reports on this one day, even when the run goes past midnight.
  const xb::Date today = data::ToXbDate(today_);
  log_(QStringLiteral("the run's day is %1").arg(today_.toString(Qt::ISODate)));
  MailingContext mailing{ctx, modules,
                         MailSettings(SmtpConfig{vsSMTPHost, viSMTPPort, vsSMTPUserName, vsSMTPPassword},
                                      ctx.dm.settings.mailCaFile),
                         today, log_};
  int sent = 0;
  for (const TaskRow& row : rows) {
    log_(QStringLiteral("task \"%1\", row ID %2").arg(VsTaskName).arg(row.id));
    sent += MailTaskRow(mailing, row, VsTaskName) ? 1 : 0;
  }
  log_(QStringLiteral("done: %1 of %2 task row(s) mailed").arg(sent).arg(rows.size()));
}

}  // namespace orv::engine
