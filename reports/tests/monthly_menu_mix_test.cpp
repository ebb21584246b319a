// Monthly menu mix against the generator's ledger: per branch and sold item the quantity of each
// month of the period start's year and its shares; each branch's own menu; the shares of a month
// add up to 100.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "reports/filters/criteria.h"
#include "reports/tests/item_ledger.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

using Months = std::array<double, 13>;  // [1..12]

// What the ledger answer is filtered by. `year` picks the checks. `zero` admits checks whose total
// is 0. Each set, when present, keeps only its members. A present but empty set therefore admits
// nothing.
struct MixQuestion {
  int year;
  bool zero = false;
  std::optional<std::set<int>> revCenters, items, groups;
};

// The ledger's answer: the checks of the year's twelve monthly tables, not of pay type 4 or 5,
// not of total 0 unless asked for, in the chosen centres; lines of items on the branch's menu
// that are chosen by item and group.
std::map<std::pair<int, int>, Months> ExpectedMix(const Ledger& ledger, const ItemLedger& items, const MixQuestion& q) {
  // Keyed by (branch, item). Each entry holds the quantity per month, in slots 1 to 12.
  std::map<std::pair<int, int>, Months> out;
  for (const LedgerCheck& k : ledger.checks) {
    // Pay types 4 and 5 are always dropped, whatever the question. A check totalling 0 counts only
    // when `q.zero` is set.
    if (k.year != q.year || k.payType == 4 || k.payType == 5 || (k.total == 0 && !q.zero)) continue;
    if (q.revCenters && !q.revCenters->count(k.revCenter)) continue;
    // The menu of the check's own branch, so a line's refNo is judged against that branch's menu
    // and no other.
    const auto& menu = items.menus.at(k.estNo);
    for (const LedgerLine& l : items.LinesOf(k)) {
      // A refNo must index the menu from 1 up. With a menu of size 20, refNo 0 and refNo 20 are
      // both skipped.
      if (l.refNo < 1 || l.refNo >= static_cast<int>(menu.size())) continue;
      if (q.items && !q.items->count(l.refNo)) continue;
      if (q.groups && !q.groups->count(menu[static_cast<size_t>(l.refNo)].group)) continue;
      // try_emplace adds zeroed months the first time a (branch, item) pair is seen and keeps the
      // existing months afterwards.
      auto [it, added] = out.try_emplace({k.estNo, l.refNo}, Months{});
      // The month indexes the array directly, so slot 0 is never filled here. Two December lines
      // of quantity 3 and 2 give [12] = 5.
      it->second[static_cast<size_t>(k.month)] += l.qty;
    }
  }
  return out;
}

// A percentage, or 0 when the whole is 0, so an empty month gives 0 rather than NaN. Share(5, 20)
// = 25.
double Share(double part, double whole) { return whole != 0 ? part / whole * 100 : 0; }

void ExpectMixMatches(TdmReport& module, const ItemLedger& items, const std::map<std::pair<int, int>, Months>& expected) {
  // The per-branch denominators. They sum only the expected items, so when items 12 and 15 are
  // chosen, those two share out 100 between them.
  std::map<int, Months> monthTotals;
  for (const auto& [key, m] : expected)
    for (size_t k = 1; k <= 12; ++k) monthTotals[key.first][k] += m[k];
  data::MemDataset& d = module.tblData;
  // One report row per (branch, item) pair that has counted quantity.
  EXPECT_EQ(d.RecordCount(), static_cast<int>(expected.size()));
  std::map<int, Months> shareSums;
  std::map<int, double> yearShareSums;
  for (int r = 0; r < d.RecordCount(); ++r) {
    auto v = [&](const QString& f) { return Cell(d, r, f); };
    const int est = v(QStringLiteral("BranchID")).toInt(), item = v(QStringLiteral("ItemNo")).toInt();
    SCOPED_TRACE(std::to_string(est) + "/" + std::to_string(item));
    // The ASSERT leaves the whole function, so a row missing from the ledger stops the rest of the
    // comparison.
    ASSERT_TRUE(expected.count({est, item}));
    const Months& e = expected.at({est, item});
    const Months& totals = monthTotals[est];
    double year = 0, branch = 0;
    for (size_t k = 1; k <= 12; ++k) {
      EXPECT_NEAR(v(QStringLiteral("Qty%1").arg(k)).toDouble(), e[k], 1e-6) << "month " << k;
      EXPECT_NEAR(v(QStringLiteral("Gross%1").arg(k)).toDouble(), Share(e[k], totals[k]), 1e-9) << "month " << k;
      shareSums[est][k] += v(QStringLiteral("Gross%1").arg(k)).toDouble();
      year += e[k];
      // `branch` sums the branch's twelve monthly totals, giving the same value for each of that
      // branch's rows.
      branch += totals[k];
    }
    EXPECT_NEAR(v(QStringLiteral("Qty0")).toDouble(), year, 1e-6);
    EXPECT_NEAR(v(QStringLiteral("Btotal")).toDouble(), branch, 1e-6);
    // The item's share of its branch's year. A year of 30 in a branch total of 120 gives 25.
    EXPECT_NEAR(v(QStringLiteral("Gross0")).toDouble(), Share(year, branch), 1e-9);
    yearShareSums[est] += v(QStringLiteral("Gross0")).toDouble();
    const LedgerMenuItem mi = items.Item(est, item);
    // The report holds names cut to 25 characters.
    EXPECT_EQ(v(QStringLiteral("ItemName")).toString().toStdString(), mi.name.substr(0, 25));
    EXPECT_EQ(v(QStringLiteral("GNo")).toInt(), mi.group);
    EXPECT_EQ(v(QStringLiteral("GName")).toString().toStdString(), items.Group(est, mi.group).substr(0, 25));
  }
  // Every month with counted quantity shares out 100, and so does the year.
  for (const auto& [est, totals] : monthTotals) {
    for (size_t k = 1; k <= 12; ++k)
      if (totals[k] != 0) EXPECT_NEAR(shareSums[est][k], 100, 1e-9) << est << " month " << k;
    EXPECT_NEAR(yearShareSums[est], 100, 1e-9) << est;
  }
}

TEST(MonthlyMenuMix, MatchesTheLedger) {
  struct Case {
    const char* what;
    QDate from, to;
    std::vector<std::pair<QString, QString>> criteria;
    MixQuestion q;
  };
  // Only the start date's year selects checks. The end date of the first case, in the next year,
  // adds nothing.
  const std::vector<Case> cases = {
      {"the start's year only, whatever the end", {2016, 11, 15}, {2017, 1, 10}, {}, {2016, false, std::nullopt, std::nullopt, std::nullopt}},
      {"a start in the next year", {2017, 1, 5}, {2017, 1, 5}, {}, {2017, false, std::nullopt, std::nullopt, std::nullopt}},
      {"zero checks", {2016, 12, 1}, {2016, 12, 1}, {{kCritZeroChecks, "True"}}, {2016, true, std::nullopt, std::nullopt, std::nullopt}},
      {"items 12 and 15 share out alone", {2016, 12, 1}, {2016, 12, 1}, {{kCritItems, "12,15"}},
       {2016, false, std::nullopt, std::set<int>{12, 15}, std::nullopt}},
      {"group 2", {2016, 12, 1}, {2016, 12, 1}, {{kCritMenuGroups, "2"}}, {2016, false, std::nullopt, std::nullopt, std::set<int>{2}}},
      {"an empty group row counts nothing", {2016, 12, 1}, {2016, 12, 1}, {{kCritMenuGroups, ""}},
       {2016, false, std::nullopt, std::nullopt, std::set<int>{}}},
      {"revenue centres 1 and 3", {2016, 12, 1}, {2016, 12, 1}, {{kCritRevCenters, "1,3"}}, {2016, false, std::set<int>{1, 3}, std::nullopt, std::nullopt}},
  };
  orv::chain::ChainOptions o = SmallChain(10);
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The date criterion carries the start in dd/MM/yyyy form, and each case's own criteria follow
    // it.
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, c.from.toString(QStringLiteral("dd/MM/yyyy"))}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    p.SetCriteria(criteria);
    RunModule(p, p.modules.Module(0x10000), c.from, c.to);
    const auto expected = ExpectedMix(ledger, items, c.q);
    // An empty group set must give no rows. Every other case must give some, so the comparison
    // that follows is not empty.
    if (c.q.groups && c.q.groups->empty()) EXPECT_TRUE(expected.empty());
    else EXPECT_FALSE(expected.empty());
    ExpectMixMatches(p.modules.Module(0x10000), items, expected);
  }
}

TEST(MonthlyMenuMix, ExportsReadBack) {
  orv::chain::ChainOptions o = SmallChain(4);
  o.branches = 2;
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  p.SetCriteria({{kCritDate, "01/12/2016"}});
  const auto expected = ExpectedMix(ledger, items, {2016, false, std::nullopt, std::nullopt, std::nullopt});
  // Sums month 12 over branch 1's items in the 2016 answer.
  double dec = 0;
  for (const auto& [key, m] : expected)
    if (key.first == 1) dec += m[12];
  // Each export type runs in turn on the single day 1 December 2016. Both use the name Mix, so the
  // files are Mix.xls and Mix.pdf.
  for (uint8_t type : {kExportSpreadsheet, kExportPdf})
    p.modules.Module(0x10000).DisplayReport(false, type, QDateTime(QDate(2016, 12, 1), QTime()),
                                            QDateTime(QDate(2016, 12, 1), QTime()), QStringLiteral("Mix"));
  ExpectPdfTexts(p.MailFile(QStringLiteral("Mix.pdf")), {"Branch Monthly Menu Mix", "Dec", "total", "100.00%"});
  // Branch 1's December total.
  ExpectXlsNumbers(p.MailFile(QStringLiteral("Mix.xls")), {dec});
}

}  // namespace
}  // namespace orv::reports::test
