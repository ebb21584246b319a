// The year-to-date, value-band, session-tax and delivery-charge reports together: figures that
// must agree across reports on one fixture, and each template exported to PDF and ".xls" and
// read back with independent readers.
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include "reports/filters/criteria.h"
#include "reports/core/report_kinds.h"
#include "reports/tests/sales_oracle.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

// Per branch: the sum of `field` over the module's rows.
std::map<int, double> SumByBranch(TdmReport& module, const QString& field) {
  // Adds `field` into the entry of each row's BranchID, so a branch with no rows gets no entry,
  // and callers read a missing entry as 0. For example, rows (1, 10.5), (1, 4.5) and (2, 3) give
  // {1: 15, 2: 3}.
  std::map<int, double> out;
  for (int row = 0; row < module.tblData.RecordCount(); ++row)
    out[Cell(module.tblData, row, "BranchID").toInt()] += Cell(module.tblData, row, field).toDouble();
  return out;
}

// Runs branch sales, session taxes and value bands on the same criteria, once without and once
// with zero checks. For each branch of the branch-sales report it expects the same total and taxes
// within half a cent, and a check count equal to the branch's eleven band counts added together.
TEST(SalesReports, BranchSalesSessionTaxesAndValueBandsAgree) {
  orv::chain::ChainOptions o = SmallChain(10);
  Program p(o);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  for (bool zero : {false, true}) {
    SCOPED_TRACE(zero ? "zero checks" : "no zero checks");
    // The criteria are set before any module runs, so all three modules in this pass read the same
    // date range and zero-check setting.
    p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritZeroChecks, zero ? "True" : "False"}});
    RunModule(p, p.BranchSales(), from, to);
    const std::map<int, BranchRow> sales = BranchRows(p.BranchSales());
    TdmReport& taxes = p.modules.Module(KindOf(TReports::RNSessionSalesByTaxes).key);
    RunModule(p, taxes, from, to);
    TdmReport& bands = p.modules.Module(KindOf(TReports::RNSalesSummaryByValues).key);
    RunModule(p, bands, from, to);

    const std::map<int, double> totals = SumByBranch(taxes, "Totals"), taxSums = SumByBranch(taxes, "Taxes");
    std::map<int, int> banded;
    // The bands are Count1 to Count11. Each band's per-branch sum is turned into an int before it
    // is added, so banded holds whole check counts per branch.
    for (int n = 1; n <= 11; ++n)
      for (const auto& [est, count] : SumByBranch(bands, QStringLiteral("Count%1").arg(n))) banded[est] += static_cast<int>(count);
    for (const auto& [est, row] : sales) {
      SCOPED_TRACE("branch " + std::to_string(est));
      // A branch missing from the tax report is compared against 0 rather than failing the lookup.
      const double t = totals.count(est) ? totals.at(est) : 0, x = taxSums.count(est) ? taxSums.at(est) : 0;
      EXPECT_NEAR(row.total, t, 0.005);
      EXPECT_NEAR(row.taxes, x, 0.005);
      // operator[] inserts 0 for a branch with no band rows, so such a branch must show 0
      // transactions.
      EXPECT_EQ(row.trans, banded[est]);
    }
    // Keeps the pass from succeeding with no data: branch 1 must have checks. at() also throws if
    // branch 1 is absent from the sales rows.
    EXPECT_GT(sales.at(1).trans, 0);
  }
}

// Two decimals with English group separators, for example 12345.6 becomes "12,345.60". This is the
// form in which the PDF is searched for the grand figure.
QString Money(double v) { return QLocale(QLocale::English).toString(v, 'f', 2); }
using testsupport::Squeezed;

// One report to export: its title, the date range it runs on, the field whose sum over all rows
// must appear in both exports, and further texts it must show.
struct ExportCase {
  TReports kind;
  const char* title;
  QDate from, to;
  // A figure the report must show: a field summed over every row of tblData.
  const char* summedField;
  std::vector<const char*> texts;  // further texts the PDF shows
};

// Each template exports to Out.pdf and then to Out.xls, and both are read back. The PDF must hold
// the title, branch 1's name, "All branches" and the grand figure. The sheet must have a text cell
// equal to the title and a numeric cell within half a cent of the figure.
TEST(SalesReports, TemplatesExportToPdfAndXls) {
  orv::chain::ChainOptions o = SmallChain(6);
  Program p(o);
  const std::vector<ExportCase> cases = {
      {TReports::RNYTDSalesByMonth, "YTD Sales By Month", QDate(2016, 11, 15), QDate(2016, 11, 15), "Sales12",
       {"Sales of the twelve months", "Jan", "Dec", "Checks", "Guests"}},
      {TReports::RNSalesSummaryByValues, "Sales Summary By Values", QDate(2016, 11, 1), QDate(2017, 1, 31), "Count2",
       {"Band 1 up to 5", "Band 2 5 - 10", "Band 11 over 150"}},  // the generated limits
      {TReports::RNSessionSalesByTaxes, "Session Sales By Taxes", QDate(2016, 11, 1), QDate(2016, 12, 31), "Totals",
       {"Tax 1", "Tax 10", "Session"}},
      {TReports::RNDeliveryChargeperresturant, "Delivery Charge per Restaurant", QDate(2016, 11, 15), QDate(2016, 11, 15),
       "OutZone0", {"In zone", "Out of zone", "Dec"}},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.title);
    TdmReport& module = p.modules.Module(KindOf(c.kind).key);
    // A template that failed to load would make the export checks below meaningless, so it stops
    // this case with the problem text.
    ASSERT_TRUE(module.templateProblem().isEmpty()) << module.templateProblem().toStdString();
    p.SetCriteria({{kCritDate, c.from.toString("dd/MM/yyyy") + " - " + c.to.toString("dd/MM/yyyy")}});
    // The range spans whole days, from midnight of the first day to the last millisecond of the
    // last day.
    const QDateTime from(c.from, QTime(0, 0)), to(c.to, QTime(23, 59, 59, 999));
    // This export fills tblData, and the grand figure and branch name below are read from it.
    module.DisplayReport(false, kExportPdf, from, to, QStringLiteral("Out"));
    double figure = 0;
    QString branch;
    for (int row = 0; row < module.tblData.RecordCount(); ++row) {
      figure += Cell(module.tblData, row, c.summedField).toDouble();
      // If branch 1 has several rows, the name is taken from the last of them.
      if (Cell(module.tblData, row, "BranchID").toInt() == 1) branch = Cell(module.tblData, row, "BranchName").toString().trimmed();
    }
    // Both must be present, or the text searches below could pass on an empty figure or name.
    ASSERT_GT(figure, 0);
    ASSERT_FALSE(branch.isEmpty());

    // The PDF text and each text looked for go through the same Squeezed, so they are compared in
    // the same form.
    const QString pdf = Squeezed(testsupport::ReadPdfText(p.MailFile(QStringLiteral("Out.pdf")).toStdString()));
    for (const QString& t : QStringList{c.title, branch, QStringLiteral("All branches")} ) EXPECT_TRUE(pdf.contains(Squeezed(t))) << t.toStdString();
    // The value-band figure is a count of checks, so it is shown as a rounded integer with
    // separators (1234 becomes "1,234"). Every other figure is shown as money.
    const QString shown = c.kind == TReports::RNSalesSummaryByValues ? QLocale(QLocale::English).toString(qRound(figure))
                                                                     : Money(figure);
    EXPECT_TRUE(pdf.contains(shown)) << "the grand figure " << shown.toStdString();

    // Same base name as before; this export writes Out.xls, which is read back below.
    module.DisplayReport(false, kExportSpreadsheet, from, to, QStringLiteral("Out"));
    bool title = false, number = false;
    QStringList sheetTexts;
    for (const testsupport::XlsCell& cell : testsupport::ReadXls(p.MailFile(QStringLiteral("Out.xls")).toStdString())) {
      if (cell.kind == testsupport::XlsCell::Kind::Text) sheetTexts << cell.text;
      // The title must be one whole text cell. A number only matches when it is a numeric cell,
      // not text.
      title |= cell.kind == testsupport::XlsCell::Kind::Text && cell.text == QString::fromLatin1(c.title);
      number |= cell.kind == testsupport::XlsCell::Kind::Number && std::abs(cell.number - figure) < 0.005;
    }
    EXPECT_TRUE(title);
    // Wrapped column titles come apart in the PDF's text layout; the sheet keeps each whole.
    for (const char* t : c.texts) EXPECT_TRUE(pdf.contains(Squeezed(t)) || sheetTexts.contains(QString::fromLatin1(t))) << t;
    EXPECT_TRUE(number) << "no cell holds " << figure;
  }
}

}  // namespace
}  // namespace orv::reports::test
