// What a run could not read goes into its warnings, never into a silent zero: a branch folder
// that does not exist, an empty EST_DIR, a table that exists but cannot be read. An
// interactive run shows them when it ends; an export prints them after the report's own pages
// (read back with pdftotext and xlrd) and on standard error. The branch keeps its row.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <filesystem>

#include "reports/filters/criteria.h"
#include "reports/core/run_warnings.h"
#include "reports/tests/report_harness.h"
#include "testsupport/readers.h"
#include "xbase/names.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

namespace fs = std::filesystem;
using testsupport::Squeezed;

// Sets EST_DIR of branch `est` in the branch list to blanks.
void ClearFolderOf(const fs::path& chain, int est) {
  auto t = xb::Table::Open(xb::ResolveInFolder(chain, "ESTBCNFG.DBF"), xb::OpenMode::Exclusive);
  const int estNo = t->FieldIndex("EST_NO"), estDir = t->FieldIndex("EST_DIR");
  for (uint32_t recno = 1; recno <= t->RecordCount(); ++recno) {
    xb::RecordBuffer r = t->RecordFor(recno);
    if (xb::GetInteger(t->ReadRecord(recno), t->fields()[static_cast<size_t>(estNo)]).value_or(0) != est) continue;
    r.SetText(estDir, "", t->codec());
    t->Write(recno, r);
    return;
  }
  FAIL() << "no branch " << est;
}

// A monthly sales table of branch `est`.
fs::path SalesTableOf(const fs::path& chain, int est) {
  const Csv files(chain / "ledger" / "files.csv");
  for (const auto& r : files.rows())
    if (r[files.Col("kind")] == "SLS" && std::stoi(r[files.Col("est_no")]) == est) return chain / r[files.Col("file")];
  throw std::runtime_error("no sales table of branch " + std::to_string(est));
}

enum class Output { Interactive, Pdf, Xls };

struct WarningCase {
  const char* what;
  int est;  // the one branch the run selects
  std::function<void(const fs::path& chain)> prepare;
  QString pattern;  // the warning, as a regular expression
};

TEST(RunWarnings, BranchesThatCannotBeReadAreNamedInEveryOutput) {
  const std::vector<WarningCase> cases = {
      {"missing folder", 6, [](const fs::path&) {},
       QStringLiteral("^Branch 6 \\([^)]+\\): the folder .+ does not exist; its figures are zero$")},
      {"empty EST_DIR", 1, [](const fs::path& chain) { ClearFolderOf(chain, 1); },
       QStringLiteral("^Branch 1 \\([^)]+\\): no data folder is set \\(EST_DIR is empty\\); its figures are zero$")},
      // Branch 3: branch 2 is the generator's branch with a month left out, a warning of its own.
      {"unreadable table", 3,
       [](const fs::path& chain) { fs::resize_file(SalesTableOf(chain, 3), 20); },
       QStringLiteral("^Branch 3 \\([^)]+\\): the table .+/SLS\\d{4}\\.DBF cannot be read \\(.+\\); it was left out$")},
  };
  const std::vector<Output> outputs = {Output::Interactive, Output::Pdf, Output::Xls};
  orv::chain::ChainOptions o = SmallChain(6);
  for (const WarningCase& c : cases)
    for (Output out : outputs) {
      SCOPED_TRACE(std::string(c.what) + (out == Output::Interactive ? ", interactive" : out == Output::Pdf ? ", pdf" : ", xls"));
      Program p(o);
      c.prepare(p.chain);
      const QString est = QString::number(c.est);
      p.state.UserCompanies = store::AccessList::Only({1, 2});
      p.state.UserBranches = store::AccessList::Only({c.est});
      p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritCompanies, "1,2"}, {kCritBranches, est}});
      const QDateTime from(QDate(2016, 11, 1), QTime()), to(QDate(2017, 1, 31), QTime());

      const uint8_t type = out == Output::Xls ? kExportSpreadsheet : kExportPdf;
      const QString stderrText = QString::fromStdString(testsupport::CaptureStderr(
          [&] { p.BranchSales().DisplayReport(out == Output::Interactive, type, from, to, QStringLiteral("Weekly")); }));

      // The branch keeps its row, alone in the run.
      const auto rows = BranchRows(p.BranchSales());
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows.begin()->first, c.est);

      const QRegularExpression warning(c.pattern, QRegularExpression::CaseInsensitiveOption);
      if (out == Output::Interactive) {
        ASSERT_EQ(p.windows.warnings.size(), 1u);
        const QStringList lines = p.windows.warnings[0].split(u'\n');
        EXPECT_EQ(lines.front(), RunWarningsTitle());
        EXPECT_EQ(lines.filter(warning).size(), 1) << p.windows.warnings[0].toStdString();
        continue;
      }
      EXPECT_TRUE(p.windows.warnings.empty());
      QString line;
      for (const QString& l : stderrText.split(u'\n'))
        if (l.startsWith(QStringLiteral("warning: "))) line = l.mid(9);
      EXPECT_TRUE(warning.match(line).hasMatch()) << stderrText.toStdString();

      QString exported;
      if (out == Output::Pdf) {
        exported = testsupport::ReadPdfText(p.MailFile(QStringLiteral("Weekly.pdf")).toStdString());
      } else {
        for (const testsupport::XlsCell& cell : testsupport::ReadXls(p.MailFile(QStringLiteral("Weekly.xls")).toStdString()))
          if (cell.kind == testsupport::XlsCell::Kind::Text) exported += cell.text + QLatin1Char('\n');
      }
      // The report itself, then the warnings after it.
      const QString flat = Squeezed(exported);
      const qsizetype report = flat.indexOf(QStringLiteral("BranchSales"));
      const qsizetype title = flat.indexOf(Squeezed(RunWarningsTitle()));
      EXPECT_GE(report, 0) << exported.toStdString();
      EXPECT_GT(title, report) << exported.toStdString();
      EXPECT_TRUE(flat.contains(Squeezed(line))) << exported.toStdString();
    }
}

// The generator leaves one month's tables out at branch 2 while its session table shows that
// month's sessions: that month is missing, not empty, and is the only warning of the run.
TEST(RunWarnings, ARunThatReadsEverythingButTheMissingMonthHasNoOtherWarning) {
  orv::chain::ChainOptions o = SmallChain(6);
  Program p(o);
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritCompanies, "1,2"}, {kCritBranches, "1,2,3,4"}});
  auto exportWeekly = [&] {
    return testsupport::CaptureStderr([&] {
      p.BranchSales().DisplayReport(false, kExportPdf, QDateTime(QDate(2016, 11, 1), QTime()),
                                    QDateTime(QDate(2017, 1, 31), QTime()), QStringLiteral("Weekly"));
    });
  };
  const std::string err = exportWeekly();
  QStringList warnings;
  for (const QString& l : QString::fromStdString(err).split(u'\n'))
    if (l.startsWith(QStringLiteral("warning: "))) warnings << l;
  ASSERT_EQ(warnings.size(), 1) << err;
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^warning: Branch 2 \\([^)]+\\): the table .+/SLS1216\\.DBF is missing although "
                                                "the session table shows sessions in 12/2016; that month was read as empty$"))
                  .match(warnings[0])
                  .hasMatch())
      << err;
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritCompanies, "1,2"}, {kCritBranches, "1,3,4"}});
  const std::string others = exportWeekly();
  EXPECT_EQ(others.find("warning: "), std::string::npos) << others;
  const QString text = testsupport::ReadPdfText(p.MailFile(QStringLiteral("Weekly.pdf")).toStdString());
  EXPECT_FALSE(Squeezed(text).contains(Squeezed(RunWarningsTitle())));
}

TEST(RunWarnings, OutOfRangeNumbersNameBranchFileAndField) {
  RunWarnings w;
  w.NumberOutOfRange(3, QStringLiteral("Downtown "), "/x/y/SDET1216.DBF", "REF_NO", 7201, 1, 7200);
  w.NumberOutOfRange(3, QStringLiteral("Downtown"), "/x/y/SDET1216.DBF", "REF_NO", 7201, 1, 7200);  // once per run
  ASSERT_EQ(w.messages().size(), 1);
  EXPECT_EQ(w.messages()[0],
            QStringLiteral("Branch 3 (Downtown): REF_NO = 7201 in /x/y/SDET1216.DBF lies outside 1 .. 7200; the row was left out"));
}

// Mailed reports name the tables of the installation as the installation sees them, never
// the server's folders; a path outside the installation has no shorter name and stays whole.
TEST(RunWarnings, TablesInsideTheInstallationAreNamedRelativeToIt) {
  struct Case {
    const char* installation;
    std::function<void(RunWarnings&)> warn;
    QString expected;
  };
  const QString cwd = QDir::currentPath();
  const std::vector<Case> cases = {
      {"/srv/orv", [](RunWarnings& w) { w.TableMissing(2, "Harbour", "/srv/orv/branches/b2/COUPONS.DBF"); },
       "Branch 2 (Harbour): the table branches/b2/COUPONS.DBF is missing; it was read as empty"},
      {"/srv/orv/", [](RunWarnings& w) { w.FolderMissing(6, "Old Town", "/srv/orv/branches/./gone/../missing"); },
       "Branch 6 (Old Town): the folder branches/missing does not exist; its figures are zero"},
      {"/srv/orv", [](RunWarnings& w) { w.MonthTableMissing(3, "Quay", "/srv/orv/b3/SLS1216.DBF", 2016, 12); },
       "Branch 3 (Quay): the table b3/SLS1216.DBF is missing although the session table shows sessions in 12/2016; "
       "that month was read as empty"},
      // Outside the installation, beside it under a longer name, or no installation given.
      {"/srv/orv", [](RunWarnings& w) { w.TableMissing(2, "Harbour", "/mnt/tills/b2/COUPONS.DBF"); },
       "Branch 2 (Harbour): the table /mnt/tills/b2/COUPONS.DBF is missing; it was read as empty"},
      {"/srv/orv", [](RunWarnings& w) { w.TableMissing(2, "Harbour", "/srv/orv2/b2/COUPONS.DBF"); },
       "Branch 2 (Harbour): the table /srv/orv2/b2/COUPONS.DBF is missing; it was read as empty"},
      {"", [](RunWarnings& w) { w.TableMissing(2, "Harbour", "/srv/orv/b2/COUPONS.DBF"); },
       "Branch 2 (Harbour): the table /srv/orv/b2/COUPONS.DBF is missing; it was read as empty"},
      // A relative installation folder is taken from the working folder, as the program does.
      {"inst", [cwd](RunWarnings& w) { w.RowsPastCount(1, "Centre", (cwd + "/inst/b1/SLS0117.DBF").toStdString(), 2); },
       "Branch 1 (Centre): the table b1/SLS0117.DBF holds 2 row(s) more than its header counts (it was copied while "
       "rows were added); only the counted rows were read"},
      // Texts that name a path themselves: a module's message, the table engine's reason.
      {"/srv/orv",
       [](RunWarnings& w) {
         w.TableUnreadable(4, "Mall", "/srv/orv/b4/SLS0117.DBF", "cannot open /srv/orv/b4/SLS0117.DBF: truncated");
       },
       "Branch 4 (Mall): the table b4/SLS0117.DBF cannot be read (cannot open b4/SLS0117.DBF: truncated); it was left out"},
      {"/srv/orv", [](RunWarnings& w) { w.General("The sales value limits /srv/orv/VALUES.DBF are missing: every limit is 0"); },
       "The sales value limits VALUES.DBF are missing: every limit is 0"},
      {"/srv/orv", [](RunWarnings& w) { w.General("The branch settings /srv/orv2/SET.DBF cannot be read"); },
       "The branch settings /srv/orv2/SET.DBF cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    RunWarnings w{fs::path(c.installation)};
    c.warn(w);
    EXPECT_EQ(w.messages(), QStringList{c.expected});
  }
}

}  // namespace
}  // namespace orv::reports::test
