// Year-to-date sales by month against the generator's ledger: every month field of every branch
// row and the twelve all-branch months of the chart's dataset.
#include <gtest/gtest.h>

#include <QLocale>

#include "reports/filters/criteria.h"
#include "reports/core/report_kinds.h"
#include "reports/tests/sales_oracle.h"

namespace orv::reports::test {
namespace {

struct YtdCase {
  const char* what;
  QDate date;  // the report date: its year is the report's
  bool zeroChecks;
  std::optional<std::set<int>> revCenters;
};

TEST(YtdSalesByMonth, EveryMonthOfTheReportYearMatchesTheLedger) {
  orv::chain::ChainOptions o = SmallChain(12);  // 2016-11 .. 2017-01
  Program p(o);
  const SalesLedger s(p.chain);
  TdmReport& ytd = p.modules.Module(KindOf(TReports::RNYTDSalesByMonth).key);

  // What the cases are about is in the fixture: checks of pay type 0 and of the still-open
  // last session in 2017, zero-total checks in 2016.
  int voids2017 = 0, zero2016 = 0;
  for (const LedgerCheck& k : s.ledger.checks) {
    voids2017 += k.year == 2017 && k.payType == 0 && k.total != 0;
    zero2016 += k.year == 2016 && k.total == 0 && k.payType != 4 && k.payType != 5;
  }
  ASSERT_GT(voids2017, 0);
  ASSERT_GT(zero2016, 0);

  const std::vector<YtdCase> cases = {
      // Only the 2017 tables, whatever the report date's month.
      {"2017, report date in March", QDate(2017, 3, 15), false, std::nullopt},
      // December 2016 counts although the report date lies in November.
      {"2016, months after the report date", QDate(2016, 11, 15), false, std::nullopt},
      {"2016 with zero checks", QDate(2016, 11, 15), true, std::nullopt},
      {"2016, revenue centres 1 and 3", QDate(2016, 12, 31), false, std::set<int>{1, 3}},
  };
  for (const YtdCase& c : cases) {
    SCOPED_TRACE(c.what);
    p.SetCriteria(SalesCriteria(c.date, c.date, c.zeroChecks, c.revCenters));
    // Shown, so that the chart is drawn from the run's Totals.
    RunModule(p, ytd, c.date, c.date, RunOutput::Preview);
    const std::map<int, YtdBranch> expected = ExpectedYtd(s, c.date.year(), c.zeroChecks, c.revCenters);

    data::MemDataset& d = ytd.tblData;
    ASSERT_EQ(d.RecordCount(), 6);  // branches 1 to 6; 5 and 6 without tables keep zeros
    YtdBranch all{};
    for (int row = 0; row < d.RecordCount(); ++row) {
      const int est = Cell(d, row, "BranchID").toInt();
      SCOPED_TRACE("branch " + std::to_string(est));
      const auto it = expected.find(est);
      const YtdBranch e = it == expected.end() ? YtdBranch{} : it->second;
      for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE("month " + std::to_string(m));
        const YtdMonth& em = e[static_cast<size_t>(m - 1)];
        EXPECT_EQ(Cell(d, row, QStringLiteral("Trans%1").arg(m)).toInt(), em.trans);
        EXPECT_EQ(Cell(d, row, QStringLiteral("Cust%1").arg(m)).toInt(), em.cust);
        EXPECT_NEAR(Cell(d, row, QStringLiteral("Sales%1").arg(m)).toDouble(), em.sales / 100.0, 0.005);
        EXPECT_NEAR(Cell(d, row, QStringLiteral("Taxes%1").arg(m)).toDouble(), em.taxes / 100.0, 0.005);
        YtdMonth& a = all[static_cast<size_t>(m - 1)];
        a.trans += em.trans;
        a.sales += em.sales;
      }
    }
    // The months with data are the ones the ledger has for that year, and only those.
    for (const auto& [est, e] : expected)
      for (int m = 1; m <= 12; ++m) {
        const bool tables = c.date.year() == 2017 ? m == 1 : m >= 11;
        if (!tables) EXPECT_EQ(e[static_cast<size_t>(m - 1)].trans, 0);
      }
    EXPECT_GT(expected.at(1)[c.date.year() == 2017 ? 0 : 11].trans, 0);

    // The chart of the twelve months over all branches: its value axis up to the best month,
    // then the months in order.
    const auto best = std::max_element(all.begin(), all.end(), [](const YtdMonth& a, const YtdMonth& b) { return a.sales < b.sales; });
    const QStringList chart = QStringList{QLocale(QLocale::English).toString(qRound64(best->sales / 100.0)), QStringLiteral("0")} +
                              QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList& texts = p.windows.previewTexts;
    bool drawn = false;
    for (qsizetype i = 0; i + chart.size() <= texts.size() && !drawn; ++i) drawn = texts.mid(i, chart.size()) == chart;
    EXPECT_TRUE(drawn) << texts.join(" | ").toStdString();
  }
}

TEST(YtdSalesByMonth, EveryCheckOfAMonthCountsWhateverItsSession) {
  // Branch 1's 2017 session table is gone: the report reads no session range, so January's
  // checks still count, those of the still-open last session and of pay type 0 included.
  orv::chain::ChainOptions o = SmallChain(8);
  Program p(o);
  const SalesLedger s(p.chain);
  std::filesystem::remove(xb::ResolveInFolder(p.chain / "Branches" / "B001", "REP17.DBF"));
  TdmReport& ytd = p.modules.Module(KindOf(TReports::RNYTDSalesByMonth).key);
  p.SetCriteria({{kCritDate, "10/01/2017 - 10/01/2017"}, {kCritOpenSessions, "False"}});
  RunModule(p, ytd, QDate(2017, 1, 10), QDate(2017, 1, 10));

  int lastSession = 0;
  for (const LedgerSession& ss : s.ledger.sessions)
    if (ss.estNo == 1) lastSession = std::max(lastSession, ss.sessionNo);
  int all = 0, ofLast = 0, voids = 0;
  for (const LedgerCheck* k : YearChecks(s.ledger, 2017, false, std::nullopt)) {
    if (k->estNo != 1) continue;
    ++all;
    ofLast += k->sessionNo == lastSession;
    voids += k->payType == 0;
  }
  ASSERT_GT(ofLast, 0);
  ASSERT_GT(voids, 0);
  data::MemDataset& d = ytd.tblData;
  for (int row = 0; row < d.RecordCount(); ++row)
    if (Cell(d, row, "BranchID").toInt() == 1) EXPECT_EQ(Cell(d, row, "Trans1").toInt(), all);
}

}  // namespace
}  // namespace orv::reports::test
