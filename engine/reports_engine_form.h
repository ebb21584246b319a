#pragma once
// TReportsEngineForm: the mail engine's main window and its one job, SendReport. One start is
// one run: the SMTP settings, the task name from the command line, each task row of that name
// mailed in turn, and on the first error the error file.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "engine/task_mailing.h"

namespace orv::reports {
struct ReportContext;
class ReportModules;
}  // namespace orv::reports

namespace orv::engine {

// How long a run waits for a table that another program (the console, packing) holds
// exclusively before it fails with that reason.
inline constexpr int kHeldTableWaitMs = 10000;

class TReportsEngineForm : public QWidget {
 public:
  // The window ("Orvenstar Reports Mailing Build No (14)", fixed 367 x 245, no controls),
  // shown at once. `programFolder` holds the error folder; `arguments` is the command line
  // without the program name; relative date choices are computed for `today`.
  TReportsEngineForm(const QString& programFolder, const QStringList& arguments, const QDate& today,
                     ProgressLog log);

  QString VsTaskName;  // the task name, lower case; also the subject
  QString vsSMTPHost;
  QString vsSMTPUserName;
  QString vsSMTPPassword;
  int viSMTPPort = 0;

  // Reads the first SMTPConfig.DBF row and the stored password into the settings fields.
  void LoadSmtpSettings(store::TdmZR& dm);
  // Sets VsTaskName from the command line ("" when it names no task).
  void ParseCommandLine();

  // The whole run. Returns true when it ended without error (also when there was no task name
  // or no task row of that name: nothing is sent then). On the first error it stops, writes
  // the error's message and VsTaskName to the error file and returns false; what was sent
  // before stays sent. Throws EngineError only when the error file cannot be written.
  bool SendReport(reports::ReportContext& ctx, reports::ReportModules& modules);

  // Records a failure that ended the run: `message` and VsTaskName go to the error file.
  // Throws EngineError when the file cannot be written.
  void RecordError(const QString& message);

 private:
  void RunTasks(reports::ReportContext& ctx, reports::ReportModules& modules);

  QString programFolder_;
  QStringList arguments_;
  QDate today_;
  ProgressLog log_;
};

}  // namespace orv::engine
