// run_report as a program. Its fonts are made ready on a thread while the tables are read: the
// files it writes must be those of the same report exported in this process (where the font
// database is filled on the thread that measures text), and a run that fails, before or after
// that thread has started, must end with its message and status, not with an abort for a
// thread left running.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>
#include <ostream>
#include <string>
#include <vector>

#include "reports/core/export_file.h"
#include "reports/core/headless.h"
#include "reports/core/report_kinds.h"
#include "reports/core/run_warnings.h"
#include "reports/tests/report_harness.h"
#include "testsupport/process.h"
#include "testsupport/readers.h"

namespace orv::reports {
// A report kind in test names and messages: its template's file.
inline void PrintTo(const ReportKind& kind, std::ostream* os) { *os << kind.templateFile; }
}  // namespace orv::reports

namespace orv::reports::test {
namespace {

using testsupport::Squeezed;

testsupport::ProcessResult RunReport(const QString& folder, std::vector<std::string> args) {
  args.insert(args.begin(), folder.toStdString());
  return testsupport::RunProgram(RUN_REPORT_PROGRAM, args);
}

// pdftotext's word boxes of `pdf`, with what depends on the moment of the run (the creation
// date, the print time) masked.
QString WordBoxes(const QString& pdf) {
  const testsupport::ProcessResult r = testsupport::RunProgram("pdftotext", {"-bbox", pdf.toStdString(), "-"});
  EXPECT_TRUE(testsupport::Succeeded(r));
  QString text = r.qout();
  text.replace(QRegularExpression(QStringLiteral("content=\"\\d{4}-[^\"]*\"")), QStringLiteral("content=\"date\""));
  text.replace(QRegularExpression(QStringLiteral(">\\d{1,2}:\\d{2}(:\\d{2})?<")), QStringLiteral(">time<"));
  return text;
}

// Every cell of `xls`, with the print time masked as in WordBoxes: runs a minute apart agree.
QStringList Cells(const QString& xls) {
  static const QRegularExpression printTime(QStringLiteral("\\b\\d{1,2}:\\d{2}(:\\d{2})?\\b"));
  QStringList cells;
  for (const testsupport::XlsCell& c : testsupport::ReadXls(xls.toStdString()))
    cells << QStringLiteral("%1 %2 %3 %4").arg(c.sheet).arg(c.row).arg(c.col).arg(QString(c.text).replace(printTime, QStringLiteral("time")));
  return cells;
}

// The thread sees the database this thread sees; waiting again does not wait for another run.
TEST(FontDatabaseWarmUp, FillsTheDatabaseThisThreadReads) {
  FontDatabaseWarmUp warmUp;
  const int families = warmUp.Wait();
  EXPECT_GT(families, 0);  // the machine's fonts, or the exports would have no text
  EXPECT_EQ(families, QFontDatabase::families().size());
  EXPECT_EQ(warmUp.Wait(), families);
}

TEST(RunReportProgram, WritesWhatTheSameExportWritesInProcess) {
  Program p(SmallChain(8), /*withTemplates=*/true);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  CriteriaWriter criteria = p.runtime.Criteria();  // the rows run_report writes
  criteria.Clear();
  criteria.AddPeriod(from, to);
  criteria.AddFlag(QLatin1String(kCritZeroChecks), false);
  p.BranchSales().ExportReport({kExportSpreadsheet, kExportPdf}, QDateTime(from, QTime(0, 0)),
                               QDateTime(to, QTime(23, 59, 59, 999)), QStringLiteral("InProcess"));

  const testsupport::ProcessResult r =
      RunReport(p.folder, {"--from", "2016-11-01", "--to", "2017-01-31", "--name", "Program"});
  ASSERT_TRUE(testsupport::Succeeded(r));
  for (const char* file : {"Program.xls", "Program.pdf"})
    EXPECT_NE(r.out.find(QDir::toNativeSeparators(p.MailFile(QString::fromLatin1(file))).toStdString()),
              std::string::npos)
        << r.out;

  const QString pdf = WordBoxes(p.MailFile(QStringLiteral("Program.pdf")));
  EXPECT_TRUE(pdf.contains(QStringLiteral(">Harbour<"))) << pdf.toStdString();
  EXPECT_EQ(pdf, WordBoxes(p.MailFile(QStringLiteral("InProcess.pdf"))));
  const QStringList cells = Cells(p.MailFile(QStringLiteral("Program.xls")));
  EXPECT_FALSE(cells.filter(QStringLiteral("Harbour Road")).isEmpty()) << cells.join(u'\n').toStdString();
  EXPECT_EQ(cells, Cells(p.MailFile(QStringLiteral("InProcess.xls"))));

  // A thread count given on the command line changes nothing of what is written.
  const testsupport::ProcessResult threads =
      RunReport(p.folder, {"--from", "2016-11-01", "--to", "2017-01-31", "--name", "Threads", "--threads", "3"});
  ASSERT_TRUE(testsupport::Succeeded(threads)) << threads.err;
  EXPECT_EQ(WordBoxes(p.MailFile(QStringLiteral("Threads.pdf"))), pdf);
  EXPECT_EQ(Cells(p.MailFile(QStringLiteral("Threads.xls"))), cells);
}

// The Selection block of the exported PDF as pdftotext reads it: the report's own criteria, one
// date for a single-date report, the short date form of the rows, flags as words.
TEST(RunReportProgram, TheSelectionSaysWhatTheReportSelected) {
  Program p(SmallChain(2), /*withTemplates=*/true);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<const char*> shown, notShown;  // without white space
  };
  const std::vector<Case> cases = {
      {"branch sales comparison: one day",
       {"--report", "2", "--from", "2017-01-31", "--to", "2017-01-31"},
       {"Date:31/01/2017", "OpenSessions:No", "Zerochecks:No"},
       {"Date:31/01/2017-", "2017-01-31", "False", "Details:"}},
      {"branch sales: a period and flags asked for",
       {"--from", "2017-01-01", "--to", "2017-01-31", "--zero-checks", "--details", "--branches", "1,3"},
       {"Date:01/01/2017-31/01/2017", "Branches:1,3", "Zerochecks:Yes", "Details:Yes", "OpenSessions:No"},
       {"2017-01-01", "True", "False"}},
      {"discount types: no zero-check criterion",
       {"--report", "8192", "--from", "2017-01-01", "--to", "2017-01-31"},
       {"Date:01/01/2017-31/01/2017", "OpenSessions:No"},
       {"Zerochecks", "Details:", "2017-01-01", "False"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--name", "Selection"});
    const testsupport::ProcessResult r = RunReport(p.folder, args);
    ASSERT_TRUE(testsupport::Succeeded(r)) << r.err;
    const QString text = testsupport::Squeezed(testsupport::ReadPdfText(p.MailFile(QStringLiteral("Selection.pdf")).toStdString()));
    for (const char* s : c.shown) EXPECT_TRUE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
    for (const char* s : c.notShown) EXPECT_FALSE(text.contains(QLatin1String(s))) << s << "\n" << text.toStdString();
  }
}

// Runs that fail: each ends with status and message and leaves no export behind.
TEST(RunReportProgram, AFailedRunEndsWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void(ChainFolder&)> damage;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"arguments refused", [](ChainFolder&) {}, {"--from", "2017-01-01"}, 2, "--from and --to are required"},
      {"no such folder", [](ChainFolder& f) { QDir(f.folder).removeRecursively(); }, {"--from", "2017-01-01", "--to", "2017-01-31"},
       2, "the installation folder does not exist"},
      // The font thread has started when the tables are opened.
      {"no branch table",
       [](ChainFolder& f) { QFile::remove(QDir(f.folder).filePath(QStringLiteral("ESTBCNFG.DBF"))); },
       {"--from", "2017-01-01", "--to", "2017-01-31"}, 1, "ESTBCNFG.DBF: No such file"},
      {"branch table cut short",
       [](ChainFolder& f) {
         QFile t(QDir(f.folder).filePath(QStringLiteral("ESTBCNFG.DBF")));
         ASSERT_TRUE(t.resize(100));
       },
       {"--from", "2017-01-01", "--to", "2017-01-31"}, 1, "truncated"},
      {"file name outside MailReports", [](ChainFolder&) {}, {"--from", "2017-01-01", "--to", "2017-01-31", "--name", "../x"},
       1, "is refused"},
      {"period too long", [](ChainFolder&) {}, {"--from", "2001-01-01", "--to", "2101-01-01"}, 1, "is too long"},
      {"no threads", [](ChainFolder&) {}, {"--from", "2017-01-01", "--to", "2017-01-31", "--threads", "0"}, 2,
       "--threads takes a whole number of threads, at least 1, not 0"},
      {"threads not a number", [](ChainFolder&) {}, {"--from", "2017-01-01", "--to", "2017-01-31", "--threads", "4x"},
       2, "not 4x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChainFolder f(SmallChain(8), /*withTemplates=*/false);
    c.damage(f);
    const testsupport::ProcessResult r = RunReport(f.folder, c.args);
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("run_report: "), r.err.find("run_report: ")) << r.err;  // one message
    const size_t line = r.err.find("run_report: ");
    EXPECT_NE(line, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message, line), std::string::npos) << r.err;
    EXPECT_TRUE(QDir(f.folder + QStringLiteral("/MailReports")).entryList(QDir::Files).isEmpty());
  }
}

// Every report as run_report writes it, read back by poppler: each page's footer counts every
// page of the file (pdfinfo's count), the pages listing the run's warnings included; those pages
// stand in the report's own frame (headed by its name and the time it was printed, with its
// footer, as its first page is) and name the tables of the installation relative to it. One month with details gives branch sales and the detail
// discounts many pages of rows. One case per report, each in a chain of its own.
class EveryReportPage : public ::testing::TestWithParam<ReportKind> {};

QString TemplateName(const ReportKind& kind) { return QFileInfo(QString::fromLatin1(kind.templateFile)).completeBaseName(); }

TEST_P(EveryReportPage, CountsEveryPageOfTheFileInTheReportsFrame) {
  const ReportKind& kind = GetParam();
  ChainFolder f(SmallChain(8), /*withTemplates=*/false);
  // A month table taken away while its sessions stay: the reports that read sales warn of it.
  const Csv files(f.chain / "ledger" / "files.csv");
  QString missing;
  for (const auto& r : files.rows())
    if (r[files.Col("kind")] == "SLS" && r[files.Col("est_no")] == "3" &&
        QString::fromStdString(r[files.Col("file")]).endsWith(QStringLiteral("SLS0117.DBF"), Qt::CaseInsensitive))
      missing = QString::fromStdString(r[files.Col("file")]);
  ASSERT_FALSE(missing.isEmpty());
  ASSERT_TRUE(QFile::remove(QDir(f.folder).filePath(missing)));
  const QString chainPath = Squeezed(QDir(f.folder).absolutePath());

  std::vector<std::string> args = {"--from", "2017-01-01", "--to", "2017-01-31", "--details", "--report", std::to_string(kind.key)};
  if (kind.key == 512) args.insert(args.end(), {"--from2", "2016-12-01", "--to2", "2016-12-31"});
  const testsupport::ProcessResult r = RunReport(f.folder, args);
  ASSERT_TRUE(testsupport::Succeeded(r)) << r.err;

  const std::string pdf = f.MailFile(TemplateName(kind) + QStringLiteral(".pdf")).toStdString();
  const int total = testsupport::PdfPageCount(pdf);
  const std::vector<QString> pages = testsupport::ReadPdfPages(pdf);
  ASSERT_EQ(static_cast<int>(pages.size()), total);
  const QRegularExpressionMatch footer =
      QRegularExpression(QStringLiteral("Orvenstar Reports · (\\S+( \\S+)*)")).match(pages.front());
  ASSERT_TRUE(footer.hasMatch()) << pages.front().toStdString();
  const QString frame = Squeezed(footer.captured(0));

  const QRegularExpression pageOf(QStringLiteral("Page(\\d+)of(\\d+)"));
  int firstWarningsPage = 0;
  for (int i = 1; i <= total; ++i) {
    SCOPED_TRACE(i);
    const QString& text = pages[static_cast<size_t>(i - 1)];
    const QString page = Squeezed(text);
    QStringList numbers;
    for (auto it = pageOf.globalMatch(page); it.hasNext();) numbers << it.next().captured(0);
    EXPECT_EQ(numbers, QStringList{QStringLiteral("Page%1of%2").arg(i).arg(total)});
    EXPECT_TRUE(page.contains(frame)) << text.toStdString();
    EXPECT_FALSE(page.contains(chainPath)) << "a server path: " << text.toStdString();
    if (page.contains(Squeezed(RunWarningsTitle())) && firstWarningsPage == 0) firstWarningsPage = i;
  }
  // The warnings come after the report's own pages, which the reader sees first.
  ASSERT_GT(firstWarningsPage, 1);
  if (kind.key == 1 || kind.key == 4096) EXPECT_GT(firstWarningsPage, 3) << "the report's rows fill several pages";
  // The report's name heads each warnings page above its footer, with page 1's print time.
  const QRegularExpressionMatch printed =
      QRegularExpression(QStringLiteral("Printed \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d")).match(pages.front());
  ASSERT_TRUE(printed.hasMatch()) << pages.front().toStdString();
  const QString name = Squeezed(footer.captured(1));
  for (int i = firstWarningsPage; i <= total; ++i) {
    SCOPED_TRACE(i);
    const QString page = Squeezed(pages[static_cast<size_t>(i - 1)]);
    EXPECT_TRUE(page.contains(Squeezed(printed.captured(0)))) << pages[static_cast<size_t>(i - 1)].toStdString();
    const qsizetype heading = page.indexOf(name);
    EXPECT_TRUE(heading >= 0 && heading < page.indexOf(frame)) << pages[static_cast<size_t>(i - 1)].toStdString();
  }
  if (kind.key == 1) {
    QString warnings;
    for (int i = firstWarningsPage; i <= total; ++i) warnings += pages[static_cast<size_t>(i - 1)];
    // Table names are matched in any letter case, as the tills write them.
    EXPECT_TRUE(Squeezed(warnings).contains(Squeezed(missing), Qt::CaseInsensitive)) << warnings.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(AllReports, EveryReportPage, ::testing::ValuesIn(ReportKinds()),
                         [](const ::testing::TestParamInfo<ReportKind>& info) { return TemplateName(info.param).toStdString(); });

}  // namespace
}  // namespace orv::reports::test
