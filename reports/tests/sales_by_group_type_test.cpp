// Sales by group type against the ledger: per branch the taxes in ten slots and the items sold
// per group type (quantity, gross, net), and the totals over every group type of any branch.
#include <gtest/gtest.h>

#include "reports/filters/criteria.h"
#include "reports/tests/sales_modules_oracle.h"
#include "xbase/names.h"

namespace orv::reports::test {
namespace {

constexpr int kKey = 16;

void ExpectMatches(TdmReport& m, const DatasetRows& tot, const std::map<int, ExpectedGroupTypes>& expected) {
  data::MemDataset& d = m.tblData;
  data::MemDataset& sub = m.tblSubData;
  const std::map<int, int> branchRows = RowsByBranch(d);
  EXPECT_EQ(branchRows.size(), 6u);
  std::map<int, std::map<int, int>> rows;  // branch -> GTNo -> row
  for (int row = 0; row < sub.RecordCount(); ++row)
    EXPECT_TRUE(rows[Cell(sub, row, "BranchID").toInt()].emplace(Cell(sub, row, "GTNo").toInt(), row).second);
  std::map<int, ExpectedGroupType> totals;
  for (const auto& [est, row] : branchRows) {
    SCOPED_TRACE("branch " + std::to_string(est));
    const auto it = expected.find(est);
    const ExpectedGroupTypes e = it == expected.end() ? ExpectedGroupTypes{} : it->second;
    for (int t = 1; t <= 10; ++t)
      EXPECT_NEAR(Cell(d, row, QStringLiteral("Tax%1").arg(t).toLatin1().constData()).toDouble(),
                  e.tax[static_cast<size_t>(t - 1)] / 100.0, 0.005)
          << "tax " << t;
    ASSERT_EQ(rows[est].size(), e.types.size());
    for (size_t k = 0; k < e.types.size(); ++k) {
      const int r = rows[est].at(static_cast<int>(k + 1));
      const ExpectedGroupType& g = e.types[k];
      EXPECT_EQ(Cell(sub, r, "GTName").toString().toStdString(), g.name);
      EXPECT_NEAR(Cell(sub, r, "Qty").toDouble(), g.qty, 1e-6);
      EXPECT_NEAR(Cell(sub, r, "Gross").toDouble(), g.gross, 1e-6);
      EXPECT_NEAR(Cell(sub, r, "Net").toDouble(), g.net, 1e-6);
      ExpectedGroupType& t = totals[static_cast<int>(k + 1)];
      t.qty += g.qty;
      t.gross += g.gross;
      t.net += g.net;
    }
  }
  ASSERT_EQ(tot.size(), totals.size());
  for (const auto& row : tot) {
    const ExpectedGroupType& t = totals.at(row.at("GTNo").toInt());
    EXPECT_NEAR(row.at("SumQty").toDouble(), t.qty, 1e-6);
    EXPECT_NEAR(row.at("SumGross").toDouble(), t.gross, 1e-6);
    EXPECT_NEAR(row.at("SumNet").toDouble(), t.net, 1e-6);
  }
}

struct Case {
  const char* what;
  bool zeroChecks;
  std::optional<std::set<int>> revCentres;
};

TEST(SalesByGroupType, MatchesTheLedger) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const GroupTypeLedger tables(p.chain);
  const QDate from(2016, 12, 1), to(2017, 1, 31);
  const Case cases[] = {
      {"plain", false, std::nullopt},
      // House-account checks are read: their items count, their taxes do not.
      {"zero checks", true, std::nullopt},
      {"revenue centres 1 and 3", false, std::set<int>{1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "01/12/2016 - 31/01/2017"},
                                                         {kCritZeroChecks, c.zeroChecks ? "True" : "False"}};
    if (c.revCentres) criteria.emplace_back(kCritRevCenters, "1,3");
    p.SetCriteria(criteria);
    DatasetRows totals;
    const QStringList warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview,
                                           KeepAtPreview(p.modules.Module(kKey).tblTotals, &totals));
    EXPECT_TRUE(warnings.filter(QStringLiteral("lies outside")).isEmpty()) << warnings.join(u'\n').toStdString();
    const auto expected = ExpectedSalesByGroupType(ledger, tables, {from, to, false, c.zeroChecks, c.revCentres});
    ExpectMatches(p.modules.Module(kKey), totals, expected);
    EXPECT_GT(expected.at(1).tax[0], 0);
    EXPECT_GT(expected.at(1).types.at(0).qty, 0);
  }
}

TEST(SalesByGroupType, MissingListsAndNumbersOutsideTheTables) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2016, 12, 31);
  const std::filesystem::path branches = p.chain / "Branches";
  // Branch 2 has no PAGES.DBF: its items count in no group type (never with branch 1's menu
  // groups). Branch 3 has no PAGETYPE.DBF: no group-type rows. Branch 4, the last, keeps only
  // its first two group types: the totals still cover every group type of branch 1.
  std::filesystem::remove(xb::ResolveInFolder(branches / "B002", "PAGES.DBF"));
  std::filesystem::remove(xb::ResolveInFolder(branches / "b003", "PAGETYPE.DBF"));
  const LedgerRows pageTypes(p.chain, "page_types");
  for (const auto& r : pageTypes.rows)
    if (Int(r, "est_no") == 4 && Int(r, "recno") > 2)
      Poke(p.chain, r.at("file"), Int(r, "recno"), "PAGE_DESC",
           [](xb::RecordBuffer& b, int f, const xb::Codec&) { b.SetBlank(f); });
  // A tax row of a check of branch 1 that the report reads, now with tax number 12: counted in
  // no slot, warned.
  const auto check = std::find_if(ledger.checks.begin(), ledger.checks.end(), [](const LedgerCheck& k) {
    return k.estNo == 1 && k.month == 11 && k.payType == 1 && k.total > 0 && k.taxes > 0;
  });
  ASSERT_NE(check, ledger.checks.end());
  const LedgerRows taxes(p.chain, "taxes");
  const auto victim = std::find_if(taxes.rows.begin(), taxes.rows.end(), [&](const auto& r) {
    return Int(r, "est_no") == 1 && r.at("file").find("1116") != std::string::npos &&
           Int(r, "BILL_NO") == check->billNo;
  });
  ASSERT_NE(victim, taxes.rows.end());
  Poke(p.chain, victim->at("file"), Int(*victim, "recno"), "TAX_NO",
       [](xb::RecordBuffer& b, int f, const xb::Codec&) { b.SetInteger(f, 12); });

  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}, {kCritZeroChecks, "True"}});
  DatasetRows totals;
  const QStringList warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview,
                                         KeepAtPreview(p.modules.Module(kKey).tblTotals, &totals));
  auto expected = ExpectedSalesByGroupType(ledger, GroupTypeLedger(p.chain), {from, to, false, true});
  ASSERT_GT(expected.at(1).types.size(), 2u);
  // What the changed tables say, told to the oracle: branch 2's items count nowhere, branch 3
  // has no group type, branch 4 keeps two (its items of the others count nowhere), and the
  // victim's tax is in no slot.
  for (auto& t : expected.at(2).types) t = {t.name};
  expected.at(3).types.clear();
  expected.at(4).types.resize(2);
  expected.at(1).tax[static_cast<size_t>(Int(*victim, "TAX_NO") - 1)] -= CentsOf(*victim, "TAX_AMT");
  ExpectMatches(p.modules.Module(kKey), totals, expected);
  // Group types of branch 1 beyond branch 4's two still have their totals rows.
  EXPECT_EQ(totals.size(), expected.at(1).types.size());
  const std::string all = warnings.join(u'\n').toStdString();
  EXPECT_EQ(warnings.filter(QStringLiteral("TAX_NO = 12")).size(), 1) << all;
  EXPECT_EQ(warnings.filter(QStringLiteral("Branch 2 "))
                .filter(QStringLiteral("PAGES.DBF is missing, unreadable or empty"))
                .size(),
            1)
      << all;
  EXPECT_EQ(warnings.filter(QStringLiteral("Branch 3 "))
                .filter(QStringLiteral("PAGETYPE.DBF is missing, unreadable or empty"))
                .size(),
            1)
      << all;
  const QStringList pageTypes4 = warnings.filter(QStringLiteral("PAGE_TYPE ="));
  EXPECT_FALSE(pageTypes4.isEmpty()) << all;
  for (const QString& w : pageTypes4) EXPECT_TRUE(w.startsWith(QStringLiteral("Branch 4 "))) << w.toStdString();
}

}  // namespace
}  // namespace orv::reports::test
