// zintrel: the mail engine. A scheduled job starts it as "zintrel /TaskName=<name>"; it exports
// the task's saved filters, mails them to the task's recipient group and exits. It has no
// dialogs: progress goes to standard error, and an error ends the run in
// OVReportsEngineErrors/ReprtError.txt beside the program and a non-zero exit status.
#include <QApplication>
#include <QDate>
#include <cstdio>
#include <memory>

#include "engine/reports_engine_form.h"
#include "reports/core/headless.h"
#include "reports/core/program_runtime.h"

namespace {

constexpr int kRunFailed = 1;       // the run recorded an error in the error file
constexpr int kNoErrorFile = 2;     // and the error file could not be written either

void Progress(const QString& line) {
  std::fprintf(stderr, "zintrel: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

// The day relative ranges resolve against: today, unless the environment names one (ISO
// "yyyy-MM-dd"), as the tests do so that a run near midnight or a month's end stays the run
// they planned.
QDate RunDay() {
  const QByteArray named = qgetenv("ORV_RUN_DAY");
  const QDate day = QDate::fromString(QString::fromLatin1(named), Qt::ISODate);
  return day.isValid() ? day : QDate::currentDate();
}

}  // namespace

int main(int argc, char** argv) {
  orv::reports::PrepareHeadlessApplication();
  QApplication app(argc, argv);
  // The export's fonts are made ready while the task and its tables are read; joined on every
  // way out, before the application goes.
  orv::reports::FontDatabaseWarmUp fonts;
  const QString programFolder = orv::reports::InstallationFolder();

  orv::engine::TReportsEngineForm form(programFolder, QCoreApplication::arguments().mid(1), RunDay(),
                                       Progress);
  int status = 0;
  try {
    std::unique_ptr<orv::reports::ProgramRuntime> runtime;
    try {
      runtime = std::make_unique<orv::reports::ProgramRuntime>(programFolder);
    } catch (const std::exception& e) {
      // Start-up failed (an unreadable orvenstar.ini, say): recorded like any failed run.
      form.ParseCommandLine();
      form.RecordError(QString::fromUtf8(e.what()));
      status = kRunFailed;
    }
    if (runtime && !form.SendReport(runtime->context(), runtime->modules())) status = kRunFailed;
  } catch (const std::exception& e) {
    Progress(QStringLiteral("error: %1").arg(QString::fromUtf8(e.what())));
    status = kNoErrorFile;
  }
  form.close();
  return status;
}
