// Branch sales against the generator's ledger: every branch row (checks, total, taxes, share)
// and every detail row must equal what the ledger's rows say for the period and options.
#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <numeric>

#include "reports/criteria.h"
#include "reports/tests/report_harness.h"
#include "xbase/names.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

orv::chain::ChainOptions Chain(int fromYear, int fromMonth, int toYear, int toMonth) {
  orv::chain::ChainOptions o;
  o.from = {fromYear, fromMonth};
  o.to = {toYear, toMonth};
  o.checksPerDay = 12;
  return o;
}

// Compares the run's branch rows with the ledger's answer; returns the rows.
std::map<int, BranchRow> ExpectRowsMatch(Program& p, const Ledger& ledger, const SalesQuestion& q) {
  const std::map<int, ExpectedBranch> expected = ExpectedBranchSales(ledger, q);
  const std::map<int, BranchRow> rows = BranchRows(p.BranchSales());
  // Every live branch of the branch list has its row: 4 with data, one with an empty folder,
  // one whose folder is missing; the deleted row has none.
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.count(7), 0u);
  double grand = 0;
  for (const auto& [est, row] : rows) {
    SCOPED_TRACE("branch " + std::to_string(est));
    const auto it = expected.find(est);
    const ExpectedBranch e = it == expected.end() ? ExpectedBranch{} : it->second;
    EXPECT_EQ(row.trans, e.trans);
    EXPECT_NEAR(row.total, e.total / 100.0, 0.005);
    EXPECT_NEAR(row.taxes, e.taxes / 100.0, 0.005);
    grand += row.total;
  }
  for (const auto& [est, row] : rows) EXPECT_NEAR(row.pct, grand == 0 ? 0 : row.total / grand * 100, 1e-9);
  return rows;
}

TEST(BranchSales, PeriodAcrossAYearBoundary) {
  Program p(Chain(2016, 11, 2017, 2));
  const Ledger ledger(p.chain);
  p.SetCriteria({{kCritDate, "15/11/2016 - 10/02/2017"}, {kCritZeroChecks, "False"}});
  p.Collect(QDate(2016, 11, 15), QDate(2017, 2, 10));
  SalesQuestion q{QDate(2016, 11, 15), QDate(2017, 2, 10)};
  const auto rows = ExpectRowsMatch(p, ledger, q);

  // Both years' session tables and all four months count: each branch with data has checks of
  // sessions that opened in 2016 and in 2017, and the shares add up to 100.
  for (int est = 1; est <= 4; ++est) EXPECT_GT(rows.at(est).trans, 0) << est;
  std::set<int> years;
  for (const LedgerSession& s : ledger.sessions)
    if (s.estNo == 1 && s.start >= q.from && s.start <= q.to) years.insert(s.start.year());
  EXPECT_EQ(years, (std::set<int>{2016, 2017}));
  double pct = 0;
  for (const auto& [est, row] : rows) pct += row.pct;
  EXPECT_NEAR(pct, 100, 1e-9);
  // Company names come from CENTCNFG.DBF through the companies dataset.
  EXPECT_FALSE(rows.at(1).coName.isEmpty());
  EXPECT_EQ(rows.at(1).coId, 1);
}

TEST(BranchSales, TheLastSessionCountsOnlyWhenClosedOrAsked) {
  // The chain's last session is still open; branch 1 also has an earlier session never
  // closed, which is not the last one and so always counts.
  Program p(Chain(2016, 12, 2017, 1));
  const Ledger ledger(p.chain);
  const QDate from(2017, 1, 1), to(2017, 1, 31);
  const LedgerSession* last = nullptr;
  int earlierOpen = 0;
  for (const LedgerSession& s : ledger.sessions) {
    if (s.estNo != 1 || s.start < from || s.start > to) continue;
    if (!last || s.sessionNo > last->sessionNo) last = &s;
  }
  ASSERT_TRUE(last && last->open);
  for (const LedgerSession& s : ledger.sessions)
    if (s.estNo == 1 && s.open && s.sessionNo != last->sessionNo && s.start >= QDate(2016, 12, 1)) ++earlierOpen;
  EXPECT_GT(earlierOpen, 0) << "the chain should hold an earlier session never closed";

  int without = 0, with = 0;
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open sessions asked" : "open sessions not asked");
    p.SetCriteria({{kCritDate, "01/01/2017 - 31/01/2017"}, {kCritOpenSessions, open ? "True" : "False"}});
    p.Collect(from, to);
    SalesQuestion q{from, to, open};
    (open ? with : without) = ExpectRowsMatch(p, ledger, q).at(1).trans;
  }
  int lastChecks = 0;
  for (const LedgerCheck& k : ledger.checks)
    if (k.estNo == 1 && k.sessionNo == last->sessionNo && k.total != 0 && k.payType != 0 && k.payType != 4 &&
        k.payType != 5)
      ++lastChecks;
  EXPECT_GT(lastChecks, 0);
  EXPECT_EQ(with - without, lastChecks);
}

TEST(BranchSales, PayTypesAndZeroChecks) {
  Program p(Chain(2016, 11, 2017, 1));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  // The ledger holds what the rules are about: zero checks of counted pay types, and checks
  // of every excluded pay type, also with total 0.
  int zeroCounted = 0, excluded[7] = {};
  for (const LedgerCheck& k : ledger.checks) {
    if (k.total == 0 && k.payType != 0 && k.payType != 4 && k.payType != 5) ++zeroCounted;
    ++excluded[k.payType];
  }
  ASSERT_GT(zeroCounted, 0);
  for (int t : {0, 4, 5}) ASSERT_GT(excluded[t], 0) << t;

  int without = 0, with = 0;
  for (bool zero : {false, true}) {
    SCOPED_TRACE(zero ? "zero checks" : "no zero checks");
    p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritZeroChecks, zero ? "True" : "False"}});
    p.Collect(from, to);
    const auto rows = ExpectRowsMatch(p, ledger, {from, to, false, zero});
    const int all = std::accumulate(rows.begin(), rows.end(), 0, [](int n, const auto& r) { return n + r.second.trans; });
    (zero ? with : without) = all;
  }
  EXPECT_GT(with, without);
}

TEST(BranchSales, RevenueCentreFilter) {
  Program p(Chain(2016, 11, 2016, 12));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}, {kCritRevCenters, "2,4"}});
  p.Collect(from, to);
  const auto filtered = ExpectRowsMatch(p, ledger, {from, to, false, false, std::set<int>{2, 4}});
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}});
  p.Collect(from, to);
  const auto all = ExpectRowsMatch(p, ledger, {from, to});
  for (int est = 1; est <= 4; ++est) {
    EXPECT_GT(filtered.at(est).trans, 0) << est;
    EXPECT_LT(filtered.at(est).trans, all.at(est).trans) << est;
  }
}

TEST(BranchSales, DetailRowsOnlyWhenAskedEachUnderItsBranch) {
  Program p(Chain(2016, 11, 2016, 12));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2016, 12, 31);
  const auto expected = ExpectedBranchSales(ledger, {from, to});

  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}, {kCritDetails, "False"}});
  p.Collect(from, to);
  EXPECT_EQ(p.BranchSales().tblSubData.RecordCount(), 0);

  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}, {kCritDetails, "True"}});
  p.Collect(from, to);
  ExpectRowsMatch(p, ledger, {from, to});
  data::MemDataset& sub = p.BranchSales().tblSubData;
  std::map<int, std::set<int>> bills;  // branch -> check numbers
  std::map<std::pair<int, int>, const LedgerCheck*> byBill;
  for (const LedgerCheck& k : ledger.checks) byBill[{k.estNo, k.billNo}] = &k;
  int checked = 0, withPhone = 0;
  auto col = [&](const char* name) { return sub.FieldByName(QLatin1String(name)).index(); };
  for (int row = 0; row < sub.RecordCount(); ++row) {
    const int branch = sub.ValueAt(row, col("BranchID")).toInt();
    const int bill = sub.ValueAt(row, col("BillNo")).toInt();
    EXPECT_TRUE(bills[branch].insert(bill).second) << "check " << bill << " twice";
    const LedgerCheck* k = byBill.at({branch, bill});
    EXPECT_NEAR(sub.ValueAt(row, col("OrdTotal")).toDouble(), k->total / 100.0, 0.005);
    EXPECT_NEAR(sub.ValueAt(row, col("OrdTaxes")).toDouble(), k->taxes / 100.0, 0.005);
    EXPECT_EQ(sub.ValueAt(row, col("SaleDate")).toDate(), k->date);
    EXPECT_EQ(sub.ValueAt(row, col("Phone")).toString().toStdString(), k->phone);
    EXPECT_EQ(sub.ValueAt(row, col("CustName")).toString().toStdString(), k->note);
    EXPECT_EQ(sub.ValueAt(row, col("SendTime")).toString().toStdString(), k->sendTime);
    withPhone += !k->phone.empty();
    ++checked;
  }
  EXPECT_GT(withPhone, 0);
  for (const auto& [est, e] : expected) EXPECT_EQ(bills[est], e.bills) << "branch " << est;
  EXPECT_EQ(bills.size(), expected.size());
  EXPECT_GT(checked, 0);
}

// Marks deleted every row of a branch table (the point-of-sale system taking them back).
void DeleteAllRows(const std::filesystem::path& table) {
  auto t = xb::Table::Open(table, xb::OpenMode::Shared);
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) t->MarkDeleted(r);
}

TEST(BranchSales, BranchesWithoutDataAndSessionRangesPerBranch) {
  Program p(Chain(2016, 11, 2017, 1));
  const Ledger ledger(p.chain);
  const QDate from(2016, 12, 1), to(2017, 1, 31);
  const std::filesystem::path branches = p.chain / "Branches";
  // Branch 2 keeps its sales tables but loses its session tables: it reports no check, and
  // branch 3 after it is read with its own range. Branch 1's 2017 session table holds no
  // session any more: its 2016 range stands.
  for (const char* name : {"REP16.DBF", "REP17.DBF"})
    std::filesystem::remove(xb::ResolveInFolder(branches / "B002", name));
  DeleteAllRows(xb::ResolveInFolder(branches / "B001", "REP17.DBF"));

  p.SetCriteria({{kCritDate, "01/12/2016 - 31/01/2017"}});
  p.Collect(from, to);
  SalesQuestion q{from, to};
  q.hidden = [](const LedgerSession& s) {
    return s.estNo == 2 || (s.estNo == 1 && s.file.find("REP17") != std::string::npos);
  };
  const auto rows = ExpectRowsMatch(p, ledger, q);
  EXPECT_EQ(rows.at(2).trans, 0);
  EXPECT_GT(rows.at(3).trans, 0);
  EXPECT_GT(rows.at(1).trans, 0);
  // Rows 5 (empty folder) and 6 (missing folder) are written with zeros.
  for (int est : {5, 6}) {
    EXPECT_EQ(rows.at(est).trans, 0);
    EXPECT_EQ(rows.at(est).total, 0);
    EXPECT_EQ(rows.at(est).pct, 0);
    EXPECT_FALSE(rows.at(est).name.isEmpty());
  }
}

// Rewrites EST_DIR of branch `est`'s row in ESTBCNFG.DBF.
void SetEstDir(const std::filesystem::path& chain, int est, const std::string& dir) {
  auto t = xb::Table::Open(xb::ResolveInFolder(chain, "ESTBCNFG.DBF"), xb::OpenMode::Shared);
  const int estNo = t->FieldIndex("EST_NO"), estDir = t->FieldIndex("EST_DIR");
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    if (xb::GetInteger(t->ReadRecord(r), t->fields()[estNo]).value_or(0) != est) continue;
    xb::RecordBuffer b = t->RecordFor(r);
    b.SetText(estDir, dir, t->codec());
    t->Write(r, b);
  }
}

TEST(BranchSales, EstDirWithAndWithoutTrailingSeparator) {
  Program p(Chain(2016, 11, 2016, 11));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2016, 11, 30);
  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}});
  p.Collect(from, to);
  const auto before = ExpectRowsMatch(p, ledger, {from, to});

  // Swap the spellings: branch 1 loses its trailing separator, branch 2 gains one, branch 3
  // gets blanks around and forward slashes. Branch 4's folder is blanked out: it names no
  // folder (not the headquarters folder) and reports nothing.
  SetEstDir(p.chain, 1, R"(.\Branches\B001)");
  SetEstDir(p.chain, 2, R"(.\Branches\B002\)");
  SetEstDir(p.chain, 3, "  ./Branches/B003/");
  SetEstDir(p.chain, 4, "");
  p.Collect(from, to);
  SalesQuestion q{from, to};
  q.hidden = [](const LedgerSession& s) { return s.estNo == 4; };
  const auto after = ExpectRowsMatch(p, ledger, q);
  EXPECT_GT(before.at(4).trans, 0);
  EXPECT_EQ(after.at(4).trans, 0);
  for (int est : {1, 2, 3}) {
    EXPECT_GT(after.at(est).trans, 0) << est;
    EXPECT_EQ(after.at(est).trans, before.at(est).trans) << est;
    EXPECT_EQ(after.at(est).total, before.at(est).total) << est;
  }
}

}  // namespace
}  // namespace orv::reports::test
