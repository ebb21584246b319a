// Runs a report (branch sales unless --report names another key) of an installation folder the
// way the mail engine does: fills the criteria rows, then collects once and exports the report
// as ".xls" and PDF into the folder's MailReports, named after its template unless --name is given.
//   run_report <installation folder> --from YYYY-MM-DD --to YYYY-MM-DD [--name NAME] [--report KEY]
//              [--from2 YYYY-MM-DD --to2 YYYY-MM-DD] [--details] [--open-sessions] [--zero-checks]
//              [--companies 1,2] [--branches 3,5] [--revenue-centres 1,4] [--threads N]
// Templates come from OVReports beside this program. --threads sets how many threads the
// collection works with (the cores the process may run on unless given).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "reports/filters/criteria.h"
#include "reports/filters/criteria_dates.h"
#include "reports/filters/filter_kinds.h"
#include "reports/core/export_file.h"
#include "reports/core/headless.h"
#include "reports/core/program_runtime.h"
#include "reports/core/report_kinds.h"

namespace {

struct Arguments {
  QString folder, name;         // name: the template's base name when not given
  QDate from, to, from2, to2;  // the second period: the item sales comparison
  int report = 1;              // report key; 1 is branch sales
  int threads = 0;             // 0: the cores the process may run on
  bool details = false, openSessions = false, zeroChecks = false;
  std::optional<std::vector<int64_t>> companies, branches, revCentres;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "run_report: %s\n"
               "usage: run_report <installation folder> --from YYYY-MM-DD --to YYYY-MM-DD [--name NAME] [--report KEY]\n"
               "                  [--from2 YYYY-MM-DD --to2 YYYY-MM-DD]\n"
               "                  [--details] [--open-sessions] [--zero-checks]\n"
               "                  [--companies LIST] [--branches LIST] [--revenue-centres LIST] [--threads N]\n",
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
    if (arg == QLatin1String("--from") || arg == QLatin1String("--to") || arg == QLatin1String("--from2") ||
        arg == QLatin1String("--to2")) {
      if (!value(&v)) return false;
      const QDate d = QDate::fromString(v, Qt::ISODate);
      if (!d.isValid()) {
        *error = QStringLiteral("%1 is not a date YYYY-MM-DD").arg(v);
        return false;
      }
      (arg == QLatin1String("--from")   ? a->from
       : arg == QLatin1String("--to")   ? a->to
       : arg == QLatin1String("--from2") ? a->from2
                                         : a->to2) = d;
    } else if (arg == QLatin1String("--report")) {
      if (!value(&v)) return false;
      bool ok = false;
      a->report = v.toInt(&ok, 0);
      if (!ok || !orv::reports::FindReportKind(a->report)) {
        *error = QStringLiteral("%1 is not a report key").arg(v);
        return false;
      }
    } else if (arg == QLatin1String("--threads")) {
      if (!value(&v)) return false;
      bool ok = false;
      a->threads = v.toInt(&ok);
      if (!ok || a->threads < 1) {
        *error = QStringLiteral("--threads takes a whole number of threads, at least 1, not %1").arg(v);
        return false;
      }
    } else if (arg == QLatin1String("--name")) {
      if (!value(&a->name)) return false;
    } else if (arg == QLatin1String("--details")) {
      a->details = true;
    } else if (arg == QLatin1String("--open-sessions")) {
      a->openSessions = true;
    } else if (arg == QLatin1String("--zero-checks")) {
      a->zeroChecks = true;
    } else if (arg == QLatin1String("--companies") || arg == QLatin1String("--branches") ||
               arg == QLatin1String("--revenue-centres")) {
      if (!value(&v)) return false;
      auto& list = arg == QLatin1String("--companies") ? a->companies
                   : arg == QLatin1String("--branches") ? a->branches
                                                        : a->revCentres;
      try {
        list = orv::reports::ParseIdList(arg, v);
      } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
      }
    } else if (arg.startsWith(QLatin1String("--")) || !a->folder.isEmpty()) {
      *error = QStringLiteral("unexpected argument %1").arg(arg);
      return false;
    } else {
      a->folder = arg;
    }
  }
  if (a->folder.isEmpty()) *error = QStringLiteral("no installation folder given");
  else if (!a->from.isValid() || !a->to.isValid()) *error = QStringLiteral("--from and --to are required");
  else if (a->from2.isValid() != a->to2.isValid()) *error = QStringLiteral("--from2 and --to2 go together");
  return error->isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
  orv::reports::PrepareHeadlessApplication();
  QGuiApplication app(argc, argv);  // the reports lay text out with fonts; no widgets
  Arguments a;
  QString error;
  if (!Parse(QGuiApplication::arguments(), &a, &error)) return Usage(error.toLocal8Bit().constData());

  try {
    const QString folder = QFileInfo(a.folder).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) return Usage("the installation folder does not exist");
    // The console creates MailReports at start; this program stands in for it.
    QDir(folder).mkpath(QStringLiteral("MailReports"));
    // The export's fonts are made ready while the tables are read; joined on every way out.
    orv::reports::FontDatabaseWarmUp fonts;

    namespace r = orv::reports;
    r::RuntimeOptions options;
    options.templates = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("OVReports"));
    options.collectionThreads = a.threads;
    r::ProgramRuntime runtime(folder, std::move(options));

    r::CriteriaWriter criteria = runtime.Criteria();
    criteria.Clear();
    // The single-date reports keep one date in "Date:", as the filter window writes it.
    if (r::HasFilter(r::FilterSetOf(a.report), r::fltDateSingle))
      criteria.AddText(QLatin1String(r::kCritDate), r::CriteriaDateText(a.from, std::nullopt));
    else
      criteria.AddPeriod(a.from, a.to);
    if (a.from2.isValid()) criteria.AddText(QLatin1String(r::kCritDate2), r::CriteriaDateText(a.from2, a.to2));
    if (a.companies) criteria.AddList(QLatin1String(r::kCritCompanies), *a.companies);
    if (a.branches) criteria.AddList(QLatin1String(r::kCritBranches), *a.branches);
    if (a.revCentres) criteria.AddList(QLatin1String(r::kCritRevCenters), *a.revCentres);
    if (a.details) criteria.AddFlag(QLatin1String(r::kCritDetails), true);
    if (a.openSessions) criteria.AddFlag(QLatin1String(r::kCritOpenSessions), true);
    criteria.AddFlag(QLatin1String(r::kCritZeroChecks), a.zeroChecks);

    r::TdmReport& report = runtime.Module(a.report);
    const QString name =
        a.name.isEmpty() ? QFileInfo(QString::fromUtf8(report.kind().templateFile)).completeBaseName() : a.name;
    const std::vector<uint8_t> types{r::kExportSpreadsheet, r::kExportPdf};
    const QDateTime from(a.from, QTime(0, 0)), to(a.to, QTime(23, 59, 59, 999));
    if (a.from2.isValid())
      report.ExportReport(types, from, to, QDateTime(a.from2, QTime(0, 0)), QDateTime(a.to2, QTime(23, 59, 59, 999)), name);
    else
      report.ExportReport(types, from, to, name);
    for (uint8_t type : types) {
      const QString path = *r::ExportPath(runtime.context().paths.mailReports, type, name);
      std::printf("%s (%lld bytes)\n", QDir::toNativeSeparators(path).toLocal8Bit().constData(),
                  static_cast<long long>(QFileInfo(path).size()));
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_report: %s\n", e.what());
    return 1;
  }
}
