// What the sales reports share: on one fixture branch sales, the hourly sales and the
// revenue-centre summary (which applies no revenue-centre filter) agree on every branch; and
// each report's template, exported as PDF and ".xls" and read back by independent readers,
// shows its title and the ledger's grand total.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "reports/filters/criteria.h"
#include "reports/tests/sales_modules_oracle.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

// These dates must agree with the "10/11/2016 - 20/01/2017" criteria strings below.
const QDate kFrom(2016, 11, 10), kTo(2017, 1, 20);

struct Figures {
  int trans = 0;
  double sales = 0;
};

// Sums of `trans` and `sales` of the rows of `d` per branch.
std::map<int, Figures> PerBranch(data::MemDataset& d, const char* trans, const char* sales) {
  // Adds up every row of a branch, because the hourly module has a row per hour and the
  // revenue-centre rows have one per centre. A branch appears only if it has at least one row.
  std::map<int, Figures> out;
  for (int row = 0; row < d.RecordCount(); ++row) {
    Figures& f = out[Cell(d, row, "BranchID").toInt()];
    f.trans += Cell(d, row, trans).toInt();
    f.sales += Cell(d, row, sales).toDouble();
  }
  return out;
}

TEST(SalesReports, BranchSalesEqualsHourlySalesEqualsRevenueCentreSales) {
  Program p(SalesChain(5));
  for (bool zero : {false, true}) {
    SCOPED_TRACE(zero ? "zero checks" : "no zero checks");
    p.SetCriteria({{kCritDate, "10/11/2016 - 20/01/2017"},
                   {kCritStartTime, "06:00 AM"},
                   {kCritZeroChecks, zero ? "True" : "False"}});
    // Runs module 1 (branch sales), 8 (revenue centres, with its rows in tblSubData) and 64
    // (hourly) on the same criteria, so their figures can be compared with each other.
    for (int key : {1, 8, 64}) RunModule(p, p.modules.Module(key), kFrom, kTo);
    const auto branch = PerBranch(p.modules.Module(1).tblData, "Trans", "Total");
    const auto hourly = PerBranch(p.modules.Module(64).tblData, "Trans", "Sales");
    const auto centres = PerBranch(p.modules.Module(8).tblSubData, "Qty", "Sales");
    EXPECT_EQ(branch.size(), 7u);
    EXPECT_EQ(hourly.size(), 7u);
    int all = 0;
    for (const auto& [est, b] : branch) {
      SCOPED_TRACE("branch " + std::to_string(est));
      // hourly.at throws if hourly sales has no row for the branch, and the test then fails.
      EXPECT_EQ(hourly.at(est).trans, b.trans);
      // A tolerance of 0.005 allows only rounding below half a cent.
      EXPECT_NEAR(hourly.at(est).sales, b.sales, 0.005);
      // A branch with no revenue-centre rows counts as 0 checks and 0 sales, so it fails the
      // comparison instead of throwing.
      const Figures c = centres.count(est) ? centres.at(est) : Figures{};
      EXPECT_EQ(c.trans, b.trans);
      EXPECT_NEAR(c.sales, b.sales, 0.005);
      all += b.trans;
    }
    EXPECT_GT(all, 0);
  }
}

// "608,236.54": the reports' "#,##0.00".
QString Money(double value) {
  // Rounds to cents half away from zero before formatting, and the United States English locale
  // adds comma grouping, so 608236.544 becomes "608,236.54".
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(std::round(value * 100) / 100, 'f', 2);
}

struct ExportCase {
  int key;
  const char* name;   // of the export file
  const char* title;  // the template's title
  std::vector<std::pair<QString, QString>> criteria;
  // The grand total the report shows, from the ledger.
  std::function<double(const Ledger&, const std::filesystem::path&)> grand;
};

// One report per test, so that each export stays within a test's time.
class TemplateExport : public ::testing::TestWithParam<int> {};

TEST_P(TemplateExport, PdfAndSpreadsheetShowTitleAndGrandTotal) {
  Program p(SalesChain(5));
  const Ledger ledger(p.chain);
  // Only the period is set, and every other field of the question keeps its default.
  const SalesQuestion q{kFrom, kTo};
  const ExportCase cases[] = {
      {4,
       "CashTray",
       "Cash Tray Summary",
       {},
       [&](const Ledger& l, const auto& chain) {
         double cash = 0;
         // Takes payment slot 0 (pay type 1) only, converted from cents to units.
         for (const auto& [est, e] : ExpectedCashTraySummary(l, chain, q)) cash += e.pmt[0] / 100.0;
         return cash;
       }},
      {8,
       "RevCentres",
       "Revenue Centers",
       {},
       [&](const Ledger& l, const auto& chain) {
         double sales = 0;
         for (const auto& [est, list] : ExpectedRevCentres(l, chain, q))
           for (const ExpectedRevCentre& e : list) sales += e.sales / 100.0;
         return sales;
       }},
      {16,
       "GroupTypes",
       "Sales By Group Type",
       {},
       [&](const Ledger& l, const auto& chain) {
         double net = 0;
         for (const auto& [est, e] : ExpectedSalesByGroupType(l, GroupTypeLedger(chain), q))
           for (const ExpectedGroupType& g : e.types) net += g.net;
         return net;
       }},
      {2,
       "Comparison",
       "Branch Sales Comparison",
       {},
       [&](const Ledger& l, const auto&) {
         double net = 0;
         // The question runs from kFrom to kFrom, so this total covers the first day only.
         for (const auto& [est, e] : ExpectedBranchSales(l, {kFrom, kFrom})) net += e.total / 100.0;
         return net;
       }},
      {64,
       "Hourly",
       "Hourly Sales",
       {{kCritStartTime, "06:00 AM"}},
       [&](const Ledger& l, const auto&) {
         double sales = 0;
         for (const auto& [est, e] : ExpectedBranchSales(l, q)) sales += e.total / 100.0;
         return sales;
       }},
  };
  for (const ExportCase& c : cases) {
    // Each test runs only the case whose key is its parameter, and the other cases are built but
    // skipped.
    if (c.key != GetParam()) continue;
    SCOPED_TRACE(c.title);
    // Works on a copy so the date row can be added without changing the case.
    auto criteria = c.criteria;
    criteria.emplace_back(kCritDate, "10/11/2016 - 20/01/2017");
    p.SetCriteria(criteria);
    const double grand = c.grand(ledger, p.chain);
    // A zero grand total would let the search for the total below match nothing useful.
    ASSERT_GT(grand, 0);
    // Both exports write files named after c.name, which MailFile then finds with the ".xls" and
    // ".pdf" extensions.
    for (uint8_t type : {kExportSpreadsheet, kExportPdf}) {
      p.modules.Module(c.key).DisplayReport(false, type, QDateTime(kFrom, QTime(0, 0)), QDateTime(kTo, QTime(23, 59)),
                                            QString::fromLatin1(c.name));
    }
    const QString pdf = testsupport::ReadPdfText(p.MailFile(QString::fromLatin1(c.name) + ".pdf").toStdString());
    EXPECT_TRUE(pdf.contains(QString::fromLatin1(c.title)));
    EXPECT_TRUE(pdf.contains(Money(grand))) << Money(grand).toStdString() << "\n" << pdf.toStdString();
    bool title = false, total = false;
    for (const testsupport::XlsCell& cell :
         testsupport::ReadXls(p.MailFile(QString::fromLatin1(c.name) + ".xls").toStdString())) {
      title |= cell.kind == testsupport::XlsCell::Kind::Text && cell.text == QString::fromLatin1(c.title);
      // Allows just over half a cent between the stored number and the ledger's total.
      total |= cell.kind == testsupport::XlsCell::Kind::Number && std::abs(cell.number - grand) < 0.006;
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(total) << grand;
  }
}

// Gives one test instance per module key, and each key has a matching case above.
INSTANTIATE_TEST_SUITE_P(SalesReports, TemplateExport, ::testing::Values(2, 4, 8, 16, 64));

}  // namespace
}  // namespace orv::reports::test
