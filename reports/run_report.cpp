// Runs the branch sales report of an installation folder the way the mail engine does: fills
// the criteria rows, then exports the report as ".xls" and PDF into the folder's MailReports.
//   run_report <installation folder> --from YYYY-MM-DD --to YYYY-MM-DD [--name NAME]
//              [--details] [--open-sessions] [--zero-checks] [--companies 1,2] [--branches 3,5]
//              [--revenue-centres 1,4]
// Templates come from OVReports beside this program.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <string>

#include "reports/criteria.h"
#include "reports/export_file.h"
#include "reports/headless.h"
#include "reports/progress_window.h"
#include "reports/report_context.h"
#include "reports/report_modules.h"
#include "reports/report_windows.h"
#include "store/dm_zr.h"

namespace {

using orv::reports::ReportContext;

struct Arguments {
  QString folder, name = QStringLiteral("BranchSales");
  QDate from, to;
  bool details = false, openSessions = false, zeroChecks = false;
  QString companies, branches, revCentres;
  bool haveCompanies = false, haveBranches = false, haveRevCentres = false;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "run_report: %s\n"
               "usage: run_report <installation folder> --from YYYY-MM-DD --to YYYY-MM-DD [--name NAME]\n"
               "                  [--details] [--open-sessions] [--zero-checks]\n"
               "                  [--companies LIST] [--branches LIST] [--revenue-centres LIST]\n",
               why);
  return 2;
}

bool Parse(const QStringList& args, Arguments* a, QString* error) {
  for (int i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    auto value = [&](QString* out) {
      if (i + 1 >= args.size()) {
        *error = arg + QStringLiteral(" needs a value");
        return false;
      }
      *out = args[++i];
      return true;
    };
    QString v;
    if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
      if (!value(&v)) return false;
      const QDate d = QDate::fromString(v, Qt::ISODate);
      if (!d.isValid()) {
        *error = QStringLiteral("%1 is not a date YYYY-MM-DD").arg(v);
        return false;
      }
      (arg == QLatin1String("--from") ? a->from : a->to) = d;
    } else if (arg == QLatin1String("--name")) {
      if (!value(&a->name)) return false;
    } else if (arg == QLatin1String("--details")) {
      a->details = true;
    } else if (arg == QLatin1String("--open-sessions")) {
      a->openSessions = true;
    } else if (arg == QLatin1String("--zero-checks")) {
      a->zeroChecks = true;
    } else if (arg == QLatin1String("--companies")) {
      if (!value(&a->companies)) return false;
      a->haveCompanies = true;
    } else if (arg == QLatin1String("--branches")) {
      if (!value(&a->branches)) return false;
      a->haveBranches = true;
    } else if (arg == QLatin1String("--revenue-centres")) {
      if (!value(&a->revCentres)) return false;
      a->haveRevCentres = true;
    } else if (arg.startsWith(QLatin1String("--")) || !a->folder.isEmpty()) {
      *error = QStringLiteral("unexpected argument %1").arg(arg);
      return false;
    } else {
      a->folder = arg;
    }
  }
  if (a->folder.isEmpty()) *error = QStringLiteral("no installation folder given");
  else if (!a->from.isValid() || !a->to.isValid()) *error = QStringLiteral("--from and --to are required");
  return error->isEmpty();
}

void AddCriterion(orv::data::MemDataset& rows, const QString& name, const QString& value) {
  rows.Append();
  rows.FieldByName(QStringLiteral("FilterName")).SetAsString(name);
  rows.FieldByName(QStringLiteral("Filter")).SetAsString(value);
  rows.Post();
}

}  // namespace

int main(int argc, char** argv) {
  orv::reports::PrepareHeadlessApplication();
  QApplication app(argc, argv);
  Arguments a;
  QString error;
  if (!Parse(QApplication::arguments(), &a, &error)) return Usage(error.toLocal8Bit().constData());

  try {
    const QString folder = QFileInfo(a.folder).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) return Usage("the installation folder does not exist");
    // The console creates MailReports at start; this program stands in for it.
    QDir(folder).mkpath(QStringLiteral("MailReports"));

    orv::store::Common state;
    orv::store::TdmZR dm(folder, state);
    orv::reports::TfrmProgress progress;
    orv::reports::HeadlessReportWindows windows;
    orv::reports::ProgramPaths paths = orv::reports::ProgramPaths::ForProgramFolder(folder);
    paths.templates = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("OVReports"));
    ReportContext ctx{dm, dm.state, progress, windows, paths};
    orv::reports::ReportModules modules(ctx);

    namespace r = orv::reports;
    orv::data::MemDataset& rows = dm.tblFilters;
    rows.EmptyDataSet();
    const QLocale locale = QLocale::system();
    AddCriterion(rows, r::kCritDate,
                 locale.toString(a.from, QLocale::ShortFormat) + QStringLiteral(" - ") +
                     locale.toString(a.to, QLocale::ShortFormat));
    if (a.haveCompanies) AddCriterion(rows, r::kCritCompanies, a.companies);
    if (a.haveBranches) AddCriterion(rows, r::kCritBranches, a.branches);
    if (a.haveRevCentres) AddCriterion(rows, r::kCritRevCenters, a.revCentres);
    if (a.details) AddCriterion(rows, r::kCritDetails, QStringLiteral("True"));
    if (a.openSessions) AddCriterion(rows, r::kCritOpenSessions, QStringLiteral("True"));
    AddCriterion(rows, r::kCritZeroChecks, a.zeroChecks ? QStringLiteral("True") : QStringLiteral("False"));

    r::TdmReport& report = modules.Module(r::KindOf(r::TReports::RNBranchSales).key);
    for (uint8_t type : {r::kExportSpreadsheet, r::kExportPdf}) {
      report.DisplayReport(false, type, QDateTime(a.from, QTime(0, 0)), QDateTime(a.to, QTime(23, 59, 59, 999)),
                           a.name);
      const QString path = *r::ExportPath(paths.mailReports, type, a.name);
      std::printf("%s (%lld bytes)\n", QDir::toNativeSeparators(path).toLocal8Bit().constData(),
                  static_cast<long long>(QFileInfo(path).size()));
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_report: %s\n", e.what());
    return 1;
  }
}
