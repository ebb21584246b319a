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
#include <string>
#include <vector>

#include "reports/core/export_file.h"
#include "reports/core/headless.h"
#include "reports/tests/report_harness.h"
#include "testsupport/process.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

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

QStringList Cells(const QString& xls) {
  QStringList cells;
  for (const testsupport::XlsCell& c : testsupport::ReadXls(xls.toStdString()))
    cells << QStringLiteral("%1 %2 %3 %4").arg(c.sheet).arg(c.row).arg(c.col).arg(c.text);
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

}  // namespace
}  // namespace orv::reports::test
