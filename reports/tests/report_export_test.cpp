// Export runs as the mail engine makes them: MailReports/<name>.xls and .pdf read back by
// independent readers (xlrd, pdftotext) must show the ledger's totals; the file name is
// confined to MailReports; an earlier file never survives a run that was asked to replace it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "reports/filters/criteria.h"
#include "reports/core/report_errors.h"
#include "reports/tests/report_harness.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

// The cells of an .xls as lines "N <%.2f>" for numbers and "T <text>" for texts.
QStringList CellLines(const QString& file) {
  QStringList lines;
  for (const testsupport::XlsCell& cell : testsupport::ReadXls(file.toStdString())) {
    if (cell.kind == testsupport::XlsCell::Kind::Number) lines << QStringLiteral("N ") + cell.text;
    if (cell.kind == testsupport::XlsCell::Kind::Text) lines << QStringLiteral("T ") + cell.text;
  }
  return lines;
}

// "608,236.54": the report's "#,##0.00".
QString Money(int64_t cents) {
  QLocale c(QLocale::English, QLocale::UnitedStates);
  return c.toString(cents / 100.0, 'f', 2);
}

class ExportRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::chain::ChainOptions o = SmallChain(12);
    p_ = std::make_unique<Program>(o);
    p_->SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritZeroChecks, "False"}});
  }
  void Export(uint8_t type, const QString& name) {
    p_->BranchSales().DisplayReport(false, type, QDateTime(from_, QTime(0, 0)), QDateTime(to_, QTime(23, 59)), name);
  }
  std::map<int, ExpectedBranch> Expected() { return ExpectedBranchSales(Ledger(p_->chain), {from_, to_}); }
  QStringList MailFiles() { return QDir(p_->folder + QStringLiteral("/MailReports")).entryList(QDir::Files); }

  const QDate from_{2016, 11, 1}, to_{2017, 1, 31};
  std::unique_ptr<Program> p_;
};

TEST_F(ExportRuns, SpreadsheetHoldsTheLedgerTotals) {
  Export(kExportSpreadsheet, QStringLiteral("Weekly"));
  EXPECT_EQ(MailFiles(), QStringList{QStringLiteral("Weekly.xls")});
  const QStringList lines = CellLines(p_->MailFile(QStringLiteral("Weekly.xls")));
  int64_t grand = 0, grandTaxes = 0;
  int trans = 0;
  for (const auto& [est, e] : Expected()) {
    EXPECT_TRUE(lines.contains(QStringLiteral("N %1").arg(e.total / 100.0, 0, 'f', 2))) << "branch " << est;
    grand += e.total;
    grandTaxes += e.taxes;
    trans += e.trans;
  }
  EXPECT_TRUE(lines.contains(QStringLiteral("N %1").arg(grand / 100.0, 0, 'f', 2))) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("N %1").arg(grandTaxes / 100.0, 0, 'f', 2)));
  EXPECT_TRUE(lines.contains(QStringLiteral("N %1.00").arg(trans)));
  EXPECT_TRUE(lines.contains(QStringLiteral("T Branch Sales")));
  EXPECT_TRUE(lines.contains(QStringLiteral("T Harbour Road")));
}

TEST_F(ExportRuns, PdfHoldsTheLedgerTotalsAndReplacesAnOlderFile) {
  QFile old(p_->MailFile(QStringLiteral("Weekly.pdf")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older report");
  old.close();
  Export(kExportPdf, QStringLiteral("Weekly"));
  EXPECT_EQ(MailFiles(), QStringList{QStringLiteral("Weekly.pdf")});
  const QString text = testsupport::ReadPdfText(p_->MailFile(QStringLiteral("Weekly.pdf")).toStdString());
  int64_t grand = 0;
  for (const auto& [est, e] : Expected()) {
    EXPECT_TRUE(text.contains(Money(e.total))) << "branch " << est << "\n" << text.toStdString();
    grand += e.total;
  }
  EXPECT_TRUE(text.contains(Money(grand)));
  EXPECT_TRUE(text.contains(QStringLiteral("All branches")));
  EXPECT_TRUE(text.contains(QStringLiteral("01/11/2016 - 31/01/2017")));  // the criteria rows
  EXPECT_FALSE(text.contains(QStringLiteral("an older report")));
}

TEST_F(ExportRuns, OtherExportTypesWriteNothing) {
  Export(kExportNothing, QStringLiteral("Weekly"));
  Export(255, QStringLiteral("Weekly"));
  EXPECT_TRUE(MailFiles().isEmpty());
  // The data was still collected.
  EXPECT_EQ(BranchRows(p_->BranchSales()).size(), 6u);
}

TEST_F(ExportRuns, NamesOutsideMailReportsAreRefused) {
  for (const char* name : {"../Weekly", "..", ".", "sub/Weekly", "sub\\Weekly", "C:Weekly", "", "  ", "a\nb"}) {
    SCOPED_TRACE(name);
    try {
      Export(kExportPdf, QString::fromUtf8(name));
      ADD_FAILURE() << "accepted";
    } catch (const ExportError& e) {
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(MailFiles().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(p_->folder + QStringLiteral("/Weekly.pdf")));
  // A dot inside a plain name is fine.
  Export(kExportPdf, QStringLiteral("Weekly.v2"));
  EXPECT_EQ(MailFiles(), QStringList{QStringLiteral("Weekly.v2.pdf")});
}

TEST_F(ExportRuns, AFailedExportIsReportedAndLeavesNoOlderFile) {
  // The target's place is taken by a folder: the write fails, the caller hears of it.
  QDir(p_->folder).mkpath(QStringLiteral("MailReports/Weekly.xls"));
  EXPECT_THROW(Export(kExportSpreadsheet, QStringLiteral("Weekly")), ExportError);

  // Without MailReports the run fails and does not create the folder.
  QDir(p_->folder + QStringLiteral("/MailReports")).removeRecursively();
  EXPECT_THROW(Export(kExportPdf, QStringLiteral("Weekly")), ExportError);
  EXPECT_FALSE(QFileInfo::exists(p_->folder + QStringLiteral("/MailReports")));

  // A missing template: an error on an export run, and the older file is gone.
  p_ = nullptr;
  orv::chain::ChainOptions o = SmallChain(5);
  Program bare(o, /*withTemplates=*/false);
  bare.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  QFile stale(bare.MailFile(QStringLiteral("Weekly.pdf")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("last week's report");
  stale.close();
  try {
    bare.BranchSales().DisplayReport(false, kExportPdf, QDateTime(from_, QTime()), QDateTime(to_, QTime()), QStringLiteral("Weekly"));
    ADD_FAILURE() << "exported without a template";
  } catch (const ExportError& e) {
    EXPECT_NE(std::string(e.what()).find("BranchSales.fr3"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(QFileInfo::exists(bare.MailFile(QStringLiteral("Weekly.pdf"))));
  EXPECT_TRUE(bare.windows.warnings.empty());
}

}  // namespace
}  // namespace orv::reports::test
