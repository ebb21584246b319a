// Branch sales comparison against the ledger: per branch the checks and sales of the sessions
// that opened on each of the five comparison days, and the days as the template shows them.
#include "reports/sales/branch_sales_comp_internal.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "data/xb_date.h"
#include "reports/filters/criteria.h"
#include "reports/tests/sales_modules_oracle.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

constexpr int kKey = 2;

TEST(BranchSalesComparison, TheFiveDaysAndTheirTexts) {
  struct Case {
    QDate report;
    const char* texts[5];
  };
  const Case cases[] = {
      // A Monday: the day before, one and five weeks before, and the Monday 52 weeks before.
      {QDate(2017, 3, 6),
       {"Mon, Mar 6, 2017", "Sun, Mar 5, 2017", "Mon, Feb 27, 2017", "Mon, Jan 30, 2017", "Mon, Mar 7, 2016"}},
      // Over a leap day and a year's start.
      {QDate(2016, 3, 1),
       {"Tue, Mar 1, 2016", "Mon, Feb 29, 2016", "Tue, Feb 23, 2016", "Tue, Jan 26, 2016", "Tue, Mar 3, 2015"}},
      {QDate(2017, 1, 1),
       {"Sun, Jan 1, 2017", "Sat, Dec 31, 2016", "Sun, Dec 25, 2016", "Sun, Nov 27, 2016", "Sun, Jan 3, 2016"}},
  };
  for (const Case& c : cases) {
    const auto days = TdmBranchSalesComp::ComparisonDays(data::ToXbDate(c.report));
    for (int n = 0; n < 5; ++n) {
      EXPECT_EQ(TdmBranchSalesComp::DayText(days[static_cast<size_t>(n)]).toStdString(), c.texts[n])
          << c.report.toString(Qt::ISODate).toStdString() << " day " << n + 1;
    }
  }
}

TEST(BranchSalesComparison, MatchesTheLedger) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  struct Case {
    const char* what;
    QDate report;
    bool openSessions, zeroChecks;
    const char* revCentres;
  };
  const Case cases[] = {
      // Day 5 lies before the chain: its tables are missing and it counts nothing.
      {"a Monday", QDate(2017, 1, 9), false, false, nullptr},
      // Day 3 is 25 December, when no session opened.
      {"new year's day", QDate(2017, 1, 1), false, true, "1,2"},
      // The report date's session is the chain's last, still open.
      {"open session left out", QDate(2017, 1, 31), false, false, nullptr},
      {"open session asked for", QDate(2017, 1, 31), true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, c.report.toString(QStringLiteral("dd/MM/yyyy"))},
                                                         {kCritOpenSessions, c.openSessions ? "True" : "False"},
                                                         {kCritZeroChecks, c.zeroChecks ? "True" : "False"}};
    std::optional<std::set<int>> rc;
    if (c.revCentres) {
      criteria.emplace_back(kCritRevCenters, c.revCentres);
      rc = std::set<int>{1, 2};
    }
    p.SetCriteria(criteria);
    RunModule(p, p.modules.Module(kKey), c.report, c.report, RunOutput::Preview);
    data::MemDataset& d = p.modules.Module(kKey).tblData;
    const std::map<int, int> rows = RowsByBranch(d);
    EXPECT_EQ(rows.size(), 6u);
    const auto days = TdmBranchSalesComp::ComparisonDays(data::ToXbDate(c.report));
    int counted = 0;
    for (int n = 0; n < 5; ++n) {
      const QDate day = data::ToQDate(days[static_cast<size_t>(n)]);
      const auto expected = ExpectedBranchSales(ledger, {day, day, c.openSessions, c.zeroChecks, rc});
      for (const auto& [est, row] : rows) {
        const auto it = expected.find(est);
        const ExpectedBranch e = it == expected.end() ? ExpectedBranch{} : it->second;
        const std::string field = std::to_string(n + 1);
        EXPECT_EQ(Cell(d, row, ("Trans" + field).c_str()).toInt(), e.trans) << "branch " << est << " day " << n + 1;
        EXPECT_NEAR(Cell(d, row, ("Net" + field).c_str()).toDouble(), e.total / 100.0, 0.005)
            << "branch " << est << " day " << n + 1;
        counted += e.trans;
      }
      // The template shows the day as its variable says.
      EXPECT_TRUE(p.windows.previewTexts.contains(TdmBranchSalesComp::DayText(days[static_cast<size_t>(n)])))
          << "day " << n + 1;
    }
    EXPECT_GT(counted, 0);
  }
}

// The sales change against a day without sales is left blank: "0.0" would read as "no change".
// Each branch row of the PDF ends with the fifth day's sales and the changes that have a base.
TEST(BranchSalesComparison, AChangeAgainstADayWithoutSalesIsBlank) {
  Program p(SalesChain());
  const auto change = [](double now, double before) {
    const double pct = std::round((now - before) / std::abs(before) * 1000) / 10;
    const QString text = QLocale(QLocale::English, QLocale::UnitedStates).toString(std::abs(pct), 'f', 1);
    return pct > 0 ? QStringLiteral("+") + text : pct < 0 ? QStringLiteral("-") + text : text;
  };
  struct Case {
    const char* what;
    QDate report;
    bool weekBlank, yearBlank;  // for the branches that sold on the report date
  };
  const Case cases[] = {
      {"52 weeks before lies before the chain", QDate(2017, 1, 9), false, true},
      {"no session on 25 December, a week before", QDate(2017, 1, 1), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.SetCriteria({{kCritDate, c.report.toString(QStringLiteral("dd/MM/yyyy"))}});
    p.modules.Module(kKey).DisplayReport(false, kExportPdf, QDateTime(c.report, QTime()), QDateTime(c.report, QTime()),
                                         QStringLiteral("Compare"));
    const QStringList lines = testsupport::ReadPdfText(p.MailFile(QStringLiteral("Compare.pdf")).toStdString()).split(u'\n');
    data::MemDataset& d = p.modules.Module(kKey).tblData;
    int selling = 0;
    QStringList changes;  // as the PDF prints them
    for (const auto& [est, row] : RowsByBranch(d)) {
      SCOPED_TRACE("branch " + std::to_string(est));
      const QString name = Cell(d, row, "BranchName").toString().trimmed();
      const double net1 = Cell(d, row, "Net1").toDouble(), net3 = Cell(d, row, "Net3").toDouble(),
                   net5 = Cell(d, row, "Net5").toDouble();
      if (net1 != 0) {
        ++selling;
        EXPECT_EQ(net3 == 0, c.weekBlank);
        EXPECT_EQ(net5 == 0, c.yearBlank);
      }
      QStringList tail{QLocale(QLocale::English, QLocale::UnitedStates).toString(net5, 'f', 2)};
      if (net3 != 0) tail << change(net1, net3);
      if (net5 != 0) tail << change(net1, net5);
      const QString prefix = QString::number(est) + QStringLiteral(" ") + name;
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
        return l.simplified().startsWith(prefix + QLatin1Char(' '));
      });
      ASSERT_NE(line, lines.end()) << prefix.toStdString();
      const QStringList tokens = line->simplified().split(u' ');
      EXPECT_EQ(tokens.mid(tokens.size() - tail.size()), tail) << line->toStdString();
      EXPECT_FALSE(tokens.endsWith(QStringLiteral("0.0"))) << line->toStdString();
      changes << tail.mid(1);
    }
    EXPECT_GT(selling, 0);
    // The preview shows what the export shows.
    RunModule(p, p.modules.Module(kKey), c.report, c.report, RunOutput::Preview);
    EXPECT_FALSE(p.windows.previewTexts.contains(QStringLiteral("0.0")));
    for (const QString& text : changes) EXPECT_TRUE(p.windows.previewTexts.contains(text)) << text.toStdString();
  }
}

TEST(BranchSalesComparison, TheOpenSessionOfTheReportDateCountsOnlyWhenAsked) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const QDate last(2017, 1, 31);
  int trans[2] = {};
  for (bool open : {false, true}) {
    p.SetCriteria({{kCritDate, "31/01/2017"}, {kCritOpenSessions, open ? "True" : "False"}});
    RunModule(p, p.modules.Module(kKey), last, last, RunOutput::Preview);
    data::MemDataset& d = p.modules.Module(kKey).tblData;
    trans[open] = Cell(d, RowsByBranch(d).at(1), "Trans1").toInt();
  }
  // The chain's last session, still open, opened on the report date.
  EXPECT_GT(trans[1], trans[0]);
}

}  // namespace
}  // namespace orv::reports::test
