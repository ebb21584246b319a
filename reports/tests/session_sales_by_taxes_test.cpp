// Session sales by taxes against the generator's ledger: one row per branch and session with
// its date, guests, sales, taxes and tax amounts by number; tax numbers outside 1 .. 10 and a
// missing tax table become warnings, never a wrong sum or a lost month.
#include <gtest/gtest.h>

#include <functional>

#include "reports/filters/criteria.h"
#include "reports/core/report_kinds.h"
#include "reports/tests/sales_oracle.h"

namespace orv::reports::test {
namespace {

struct TaxCase {
  const char* what;
  QDate from, to;
  bool zeroChecks = false, openSessions = false;
  std::optional<std::set<int>> revCenters = std::nullopt;
  // Changes the tables and the ledger alike.
  std::function<void(const std::filesystem::path&, SalesLedger&)> change = nullptr;
  QStringList warnings = {};  // each found in exactly one run warning
};

std::filesystem::path Table(const std::filesystem::path& chain, int est, const char* name) {
  char folder[8];
  std::snprintf(folder, sizeof folder, "B%03d", est);
  return xb::ResolveInFolder(xb::ResolvePath(chain / "Branches" / folder), name);
}

void ExpectRowsMatch(TdmReport& module, const std::map<std::pair<int, int>, SessionTaxes>& expected) {
  data::MemDataset& d = module.tblData;
  ASSERT_EQ(d.RecordCount(), static_cast<int>(expected.size()));
  // In the dataset's order: company, branch, session.
  std::tuple<int, int, int> previous{-1, -1, -1};
  for (int row = 0; row < d.RecordCount(); ++row) {
    const int est = Cell(d, row, "BranchID").toInt(), session = Cell(d, row, "SessionNo").toInt();
    SCOPED_TRACE("branch " + std::to_string(est) + " session " + std::to_string(session));
    const std::tuple<int, int, int> key{Cell(d, row, "CoID").toInt(), est, session};
    EXPECT_LT(previous, key);
    previous = key;
    const auto it = expected.find({est, session});
    ASSERT_NE(it, expected.end());
    const SessionTaxes& e = it->second;
    EXPECT_EQ(Cell(d, row, "SessionDate").toDate(), e.date);
    EXPECT_EQ(Cell(d, row, "Cust").toInt(), e.cust);
    EXPECT_NEAR(Cell(d, row, "Totals").toDouble(), e.totals / 100.0, 0.005);
    EXPECT_NEAR(Cell(d, row, "Taxes").toDouble(), e.taxes / 100.0, 0.005);
    for (int n = 1; n <= 10; ++n)
      EXPECT_NEAR(Cell(d, row, QStringLiteral("Tax%1").arg(n)).toDouble(), e.tax[static_cast<size_t>(n - 1)] / 100.0, 0.005)
          << "Tax" << n;
    EXPECT_FALSE(Cell(d, row, "BranchName").toString().endsWith(u' '));
  }
}

TEST(SessionSalesByTaxes, EverySessionMatchesTheLedger) {
  const QDate nov(2016, 11, 1), jan31(2017, 1, 31);
  const std::vector<TaxCase> cases = {
      {"three months", nov, jan31},
      {"zero checks and the open last session", nov, jan31, true, true},
      {"revenue centres 2 and 4", nov, jan31, false, false, std::set<int>{2, 4}},
      {"inside one month", QDate(2016, 12, 5), QDate(2016, 12, 20)},
      {"tax numbers 0 and 11 count nowhere", nov, jan31, false, false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         // Two counted checks of branch 1 in November with one tax line: it becomes tax 0 and 11.
         std::set<int> counted;
         for (const LedgerCheck* k : PeriodChecks(s.ledger, {QDate(2016, 11, 1), QDate(2017, 1, 31)}))
           if (k->estNo == 1 && k->month == 11) counted.insert(k->billNo);
         int changed = 0;
         for (auto& [key, lines] : s.taxes) {
           if (changed == 2 || std::get<0>(key) != 1 || std::get<1>(key) != MonthIndex(2016, 11) ||
               lines.size() != 1 || !counted.count(std::get<2>(key)))
             continue;
           const int taxNo = changed++ == 0 ? 0 : 11;
           ASSERT_EQ(RewriteNumber(Table(chain, 1, "TAX1116.DBF"), "BILL_NO", std::get<2>(key), "TAX_NO", taxNo), 1);
           lines[0].taxNo = taxNo;
         }
         ASSERT_EQ(changed, 2);
       },
       {"TAX_NO = 0 in ", "TAX_NO = 11 in "}},
      {"a missing tax table", nov, jan31, false, false, std::nullopt,
       [](const std::filesystem::path& chain, SalesLedger& s) {
         std::filesystem::remove(Table(chain, 3, "TAX1216.DBF"));
         std::erase_if(s.taxes, [](const auto& e) {
           return std::get<0>(e.first) == 3 && std::get<1>(e.first) == MonthIndex(2016, 12);
         });
       },
       {"TAX1216.DBF is missing"}},
  };
  orv::chain::ChainOptions o = SmallChain(16);  // enough for a session whose counted checks run into the next month
  for (const TaxCase& c : cases) {
    SCOPED_TRACE(c.what);
    Program p(o);
    SalesLedger s(p.chain);
    if (c.change) c.change(p.chain, s);
    p.SetCriteria(SalesCriteria(c.from, c.to, c.zeroChecks, c.revCenters, c.openSessions));
    TdmReport& taxes = p.modules.Module(KindOf(TReports::RNSessionSalesByTaxes).key);
    const QStringList warnings = RunModule(p, taxes, c.from, c.to);
    for (const QString& w : c.warnings) EXPECT_EQ(warnings.filter(w).size(), 1) << w.toStdString();
    if (c.warnings.isEmpty()) EXPECT_TRUE(warnings.filter(QStringLiteral("TAX")).isEmpty()) << warnings.join('\n').toStdString();
    const auto expected = ExpectedSessionTaxes(s, {c.from, c.to, c.openSessions, c.zeroChecks, c.revCenters});
    ASSERT_FALSE(expected.empty());
    ExpectRowsMatch(taxes, expected);
  }
}

TEST(SessionSalesByTaxes, TheFixtureHoldsWhatTheRowsAreAbout) {
  // Sessions across a month's end, two lines of one tax number on a check, and sessions of
  // two branches with the same number: what the comparison above relies on being present.
  orv::chain::ChainOptions o = SmallChain(16);  // enough for a session whose counted checks run into the next month
  Program p(o);
  const SalesLedger s(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  std::map<std::pair<int, int>, std::set<int>> tables;  // session -> MMYY of its checks
  for (const LedgerCheck* k : PeriodChecks(s.ledger, {from, to})) tables[{k->estNo, k->sessionNo}].insert(k->month);
  EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.second.size() == 2; }));
  bool twice = false;
  for (const auto& [key, lines] : s.taxes)
    for (size_t i = 0; i < lines.size(); ++i)
      for (size_t j = i + 1; j < lines.size(); ++j) twice |= lines[i].taxNo == lines[j].taxNo;
  EXPECT_TRUE(twice);

  // The report keeps such a session as one row whose sums cover both months.
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  TdmReport& taxes = p.modules.Module(KindOf(TReports::RNSessionSalesByTaxes).key);
  RunModule(p, taxes, from, to);
  std::set<std::pair<int, int>> rows;
  for (int row = 0; row < taxes.tblData.RecordCount(); ++row)
    EXPECT_TRUE(rows.insert({Cell(taxes.tblData, row, "BranchID").toInt(), Cell(taxes.tblData, row, "SessionNo").toInt()}).second);
  EXPECT_EQ(rows.size(), tables.size());
}

}  // namespace
}  // namespace orv::reports::test
