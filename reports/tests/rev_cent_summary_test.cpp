// Revenue-centre summary against the ledger: every revenue centre of every branch with its
// checks, guests, sales and taxes, and the totals per revenue-centre number over all branches.
#include <gtest/gtest.h>

#include "reports/filters/criteria.h"
#include "reports/tests/sales_modules_oracle.h"
#include "xbase/names.h"

namespace orv::reports::test {
namespace {

constexpr int kKey = 8;

// Compares the detail and totals rows with the ledger's answer.
void ExpectMatches(TdmReport& m, const DatasetRows& tot,
                   const std::map<int, std::vector<ExpectedRevCentre>>& expected) {
  data::MemDataset& sub = m.tblSubData;
  std::map<int, std::map<int, int>> rows;  // branch -> RCNo -> row
  for (int row = 0; row < sub.RecordCount(); ++row) {
    auto& byNo = rows[Cell(sub, row, "BranchID").toInt()];
    EXPECT_TRUE(byNo.emplace(Cell(sub, row, "RCNo").toInt(), row).second) << "a revenue centre twice";
  }
  std::map<int, ExpectedRevCentre> totals;
  size_t branches = 0;
  for (const auto& [est, centres] : expected) {
    if (centres.empty()) continue;
    ++branches;
    SCOPED_TRACE("branch " + std::to_string(est));
    ASSERT_EQ(rows[est].size(), centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
      const int row = rows[est].at(static_cast<int>(i + 1));
      const ExpectedRevCentre& e = centres[i];
      EXPECT_EQ(Cell(sub, row, "RCName").toString().toStdString(), e.name);
      EXPECT_EQ(Cell(sub, row, "Qty").toInt(), e.qty);
      EXPECT_EQ(Cell(sub, row, "Cust").toInt(), e.cust);
      EXPECT_NEAR(Cell(sub, row, "Sales").toDouble(), e.sales / 100.0, 0.005);
      EXPECT_NEAR(Cell(sub, row, "Taxes").toDouble(), e.taxes / 100.0, 0.005);
      ExpectedRevCentre& t = totals[static_cast<int>(i + 1)];
      t.qty += e.qty;
      t.cust += e.cust;
      t.sales += e.sales;
      t.taxes += e.taxes;
    }
  }
  EXPECT_EQ(rows.size(), branches);
  ASSERT_EQ(tot.size(), totals.size());
  for (const auto& row : tot) {
    const ExpectedRevCentre& t = totals.at(row.at("RCNo").toInt());
    EXPECT_EQ(row.at("SumQty").toInt(), t.qty);
    EXPECT_EQ(row.at("SumCust").toInt(), t.cust);
    EXPECT_NEAR(row.at("SumSales").toDouble(), t.sales / 100.0, 0.005);
    EXPECT_NEAR(row.at("SumTaxes").toDouble(), t.taxes / 100.0, 0.005);
  }
}

struct Case {
  const char* what;
  bool zeroChecks;
  const char* revCentres;  // a "Revenue Centers:" row, which this report does not apply
};

TEST(RevCentSummary, MatchesTheLedger) {
  Program p(SalesChain(5));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  const Case cases[] = {
      {"plain", false, nullptr}, {"zero checks", true, nullptr}, {"with a revenue-centre row", false, "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "01/11/2016 - 31/01/2017"},
                                                         {kCritZeroChecks, c.zeroChecks ? "True" : "False"}};
    if (c.revCentres) criteria.emplace_back(kCritRevCenters, c.revCentres);
    p.SetCriteria(criteria);
    DatasetRows totals;
    const QStringList warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview,
                                           KeepAtPreview(p.modules.Module(kKey).tblTotals, &totals));
    EXPECT_TRUE(warnings.filter(QStringLiteral("REV_CENTER")).isEmpty());
    const auto expected = ExpectedRevCentres(ledger, p.chain, {from, to, false, c.zeroChecks});
    ExpectMatches(p.modules.Module(kKey), totals, expected);
    // Branches 4 and 5 have 3 and 5 revenue centres: the totals cover numbers 1 to 5.
    EXPECT_EQ(expected.at(4).size(), 3u);
    EXPECT_EQ(expected.at(5).size(), 5u);
    EXPECT_EQ(totals.size(), 5u);
    // One row per branch, also for those without a folder or tables.
    EXPECT_EQ(RowsByBranch(p.modules.Module(kKey).tblData).size(), 7u);
  }
}

TEST(RevCentSummary, MissingListsAndNumbersOutsideTheList) {
  Program p(SalesChain(5));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2016, 12, 31);
  const std::filesystem::path branches = p.chain / "Branches";
  // Branch 2 has no REVCENT.DBF: no detail rows, its checks counted nowhere, and branch 3 after
  // it shows its own revenue centres, not branch 2's left-overs.
  std::filesystem::remove(xb::ResolveInFolder(branches / "B002", "REVCENT.DBF"));
  // A check of branch 1 in revenue centre 9 (branch 1 has 4): counted nowhere, warned once.
  const LedgerCheck* victim = nullptr;
  for (const LedgerCheck& k : ledger.checks)
    if (k.estNo == 1 && k.month == 11 && k.payType == 1 && k.total > 0 && k.revCenter == 2) victim = &k;
  ASSERT_NE(victim, nullptr);
  Poke(p.chain, victim->file, victim->recno, "REV_CENTER",
       [](xb::RecordBuffer& b, int f, const xb::Codec&) { b.SetInteger(f, 9); });

  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}});
  DatasetRows totals;
  const QStringList warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview,
                                         KeepAtPreview(p.modules.Module(kKey).tblTotals, &totals));
  Ledger changed = ledger;
  std::erase_if(changed.checks, [&](const LedgerCheck& k) { return k.estNo == 1 && k.billNo == victim->billNo; });
  auto expected = ExpectedRevCentres(changed, p.chain, {from, to});
  expected.erase(2);
  ExpectMatches(p.modules.Module(kKey), totals, expected);
  EXPECT_EQ(warnings.filter(QStringLiteral("REV_CENTER = 9")).size(), 1) << warnings.join(u'\n').toStdString();
  EXPECT_EQ(warnings.filter(QStringLiteral("no revenue centre is listed")).filter(QStringLiteral("Branch 2 ")).size(),
            1);
  EXPECT_EQ(warnings.filter(QStringLiteral("lies outside")).size(), 1) << warnings.join(u'\n').toStdString();
  EXPECT_EQ(RowsByBranch(p.modules.Module(kKey).tblData).count(2), 1u);
}

TEST(RevCentSummary, AUserSeesOnlyTheRevenueCentresAllowed) {
  // A level allowing revenue centres 1 and 3: an interactive run lists only those, with their
  // ledger figures, under each branch and in the totals; an export run lists every centre.
  Program p(SalesChain(5));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  const std::set<int> allowed{1, 3};
  p.state.UserRevCenters = store::AccessList::Only({1, 3});
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritZeroChecks, "False"}});
  const auto expected = ExpectedRevCentres(ledger, p.chain, {from, to});
  TdmReport& m = p.modules.Module(kKey);
  for (const bool interactive : {true, false}) {
    SCOPED_TRACE(interactive ? "interactive" : "exported");
    DatasetRows totals;
    if (interactive) {
      RunModule(p, m, from, to, RunOutput::Preview, KeepAtPreview(m.tblTotals, &totals));
    } else {
      // The run closes "Totals" when it ends; an export run's detail rows stay to be read.
      m.DisplayReport(false, kExportNothing, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)), {});
    }
    // (branch, centre) -> figures the run shows, and the ledger's answer for the same keys.
    std::map<std::pair<int, int>, std::pair<int, double>> shown, wanted;
    std::map<int, std::pair<int, double>> shownTotals, wantedTotals;
    for (int row = 0; row < m.tblSubData.RecordCount(); ++row)
      shown[{Cell(m.tblSubData, row, "BranchID").toInt(), Cell(m.tblSubData, row, "RCNo").toInt()}] = {
          Cell(m.tblSubData, row, "Qty").toInt(), Cell(m.tblSubData, row, "Sales").toDouble()};
    for (const auto& row : totals) shownTotals[row.at("RCNo").toInt()] = {row.at("SumQty").toInt(), row.at("SumSales").toDouble()};
    for (const auto& [est, centres] : expected)
      for (size_t i = 0; i < centres.size(); ++i) {
        const int rc = static_cast<int>(i + 1);
        if (interactive && !allowed.count(rc)) continue;
        wanted[{est, rc}] = {centres[i].qty, centres[i].sales / 100.0};
        wantedTotals[rc].first += centres[i].qty;
        wantedTotals[rc].second += centres[i].sales / 100.0;
      }
    ASSERT_EQ(shown.size(), wanted.size());
    for (const auto& [key, figures] : wanted) {
      SCOPED_TRACE("branch " + std::to_string(key.first) + " centre " + std::to_string(key.second));
      ASSERT_TRUE(shown.count(key));
      EXPECT_EQ(shown[key].first, figures.first);
      EXPECT_NEAR(shown[key].second, figures.second, 0.005);
    }
    if (!interactive) continue;
    ASSERT_EQ(shownTotals.size(), 2u);
    for (const auto& [rc, figures] : wantedTotals) {
      EXPECT_EQ(shownTotals.at(rc).first, figures.first) << "centre " << rc;
      EXPECT_NEAR(shownTotals.at(rc).second, figures.second, 0.01) << "centre " << rc;
    }
  }
  // The ledger has sales in the centres left out, so leaving them out shows.
  EXPECT_GT(expected.at(1).at(1).qty, 0);
  EXPECT_GT(expected.at(1).at(3).qty, 0);
}

}  // namespace
}  // namespace orv::reports::test
