// Item sales comparison against the generator's ledger: per item the figures of both periods
// side by side over all branches, the first under the report's open-session choice and with
// item discounts, the second always counting a still-open last session and without discounts.
#include <gtest/gtest.h>

#include <cmath>

#include "reports/filters/criteria.h"
#include "reports/core/report_errors.h"
#include "reports/tests/item_ledger.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

// One item's figures for both periods: first holds the first period's totals and second the second
// period's, each with the qty, gross, net and cost the checks below compare.
struct Pair {
  ItemTotal first, second;
};

// Builds the expected rows for both periods, keyed by item and narrowed to `chosen` when it is
// set. The first period counts item discounts and the second does not. Because map indexing
// inserts, an item sold in only one period still gets a pair, with a default ItemTotal in the
// other slot.
std::map<int, Pair> ExpectedPairs(const Ledger& ledger, const ItemLedger& items, const SalesQuestion& q1,
                                  const SalesQuestion& q2, const std::optional<std::set<int>>& chosen) {
  std::map<int, Pair> out;
  for (const auto& [i, t] : ExpectedItemTotals(ledger, items, q1, chosen)) out[i].first = t;
  for (const auto& [i, t] : ExpectedItemTotals(ledger, items, q2, chosen, /*withDiscounts=*/false)) out[i].second = t;
  return out;
}

// Reads the report's item rows into a map keyed by ItemNo and flags any item that appears twice.
// Each row must carry BranchID 0, because it sums all branches. The unsuffixed columns fill the
// first period and the columns ending in 2 fill the second.
std::map<int, Pair> PairRows(TdmReport& module) {
  data::MemDataset& d = module.tblSubData;
  std::map<int, Pair> out;
  for (int r = 0; r < d.RecordCount(); ++r) {
    auto v = [&](const char* f) { return Cell(d, r, f).toDouble(); };
    const int item = Cell(d, r, "ItemNo").toInt();
    EXPECT_EQ(out.count(item), 0u) << "item " << item << " twice";
    EXPECT_EQ(Cell(d, r, "BranchID").toInt(), 0);
    out[item] = {{v("Qty"), v("Gross"), v("Net"), v("Cost")}, {v("Qty2"), v("Gross2"), v("Net2"), v("Cost2")}};
  }
  return out;
}

// The size check catches rows the ledger does not expect. ASSERT_TRUE returns from the whole
// helper, so once one item is missing, the items after it go unchecked.
void ExpectPairsMatch(const std::map<int, Pair>& rows, const std::map<int, Pair>& expected) {
  EXPECT_EQ(rows.size(), expected.size());
  for (const auto& [item, e] : expected) {
    SCOPED_TRACE("item " + std::to_string(item));
    ASSERT_TRUE(rows.count(item));
    const Pair& r = rows.at(item);
    // Both periods of an item are held to the same 1e-6 tolerance on each of the four figures.
    for (const auto& [got, want] : {std::pair{r.first, e.first}, std::pair{r.second, e.second}}) {
      EXPECT_NEAR(got.qty, want.qty, 1e-6);
      EXPECT_NEAR(got.gross, want.gross, 1e-6);
      EXPECT_NEAR(got.net, want.net, 1e-6);
      EXPECT_NEAR(got.cost, want.cost, 1e-6);
    }
  }
}

// Wraps a date with a default QTime to form the date-time bounds that DisplayReport takes.
QDateTime At(QDate d) { return QDateTime(d, QTime()); }

// Formats a period the way the date criteria are written. For example, 1 Nov 2016 to 30 Nov 2016
// gives "01/11/2016 - 30/11/2016".
QString PeriodText(QDate from, QDate to) {
  return from.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + to.toString(QStringLiteral("dd/MM/yyyy"));
}

TEST(ItemSalesComparison, MatchesTheLedger) {
  // `open` and `zero` must agree with the case's criteria rows, because they shape the ledger
  // question. When `items` is nullopt, every item counts; this includes the empty items row.
  struct Case {
    const char* what;
    QDate from, to, from2, to2;
    std::vector<std::pair<QString, QString>> criteria;
    bool open = false, zero = false;
    std::optional<std::set<int>> items;
  };
  const std::vector<Case> cases = {
      {"overlapping periods", {2016, 11, 15}, {2016, 12, 20}, {2016, 12, 1}, {2017, 1, 31}, {}, false, false, std::nullopt},
      // The chain's last session is still open: only the second period counts it.
      {"the same month twice, open session left out of the first", {2017, 1, 1}, {2017, 1, 31}, {2017, 1, 1}, {2017, 1, 31}, {}, false, false, std::nullopt},
      {"open sessions asked", {2017, 1, 1}, {2017, 1, 31}, {2017, 1, 1}, {2017, 1, 31}, {{kCritOpenSessions, "True"}}, true, false, std::nullopt},
      {"zero checks", {2016, 11, 1}, {2016, 11, 30}, {2016, 12, 1}, {2016, 12, 31}, {{kCritZeroChecks, "True"}}, false, true, std::nullopt},
      {"items 5 and 7", {2016, 11, 1}, {2016, 11, 30}, {2016, 12, 1}, {2016, 12, 31}, {{kCritItems, "5,7"}}, false, false,
       std::set<int>{5, 7}},
      {"an empty items row counts every item", {2016, 11, 1}, {2016, 11, 30}, {2016, 12, 1}, {2016, 12, 31}, {{kCritItems, ""}}, false, false, std::nullopt},
  };
  // A single chain and program serve every case, and each run replaces the criteria before it
  // starts.
  orv::chain::ChainOptions o = SmallChain(12);
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two date rows always come first, and the case's own rows are appended after them.
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, PeriodText(c.from, c.to)},
                                                         {kCritDate2, PeriodText(c.from2, c.to2)}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    p.SetCriteria(criteria);
    p.modules.Module(512).DisplayReport(false, kExportNothing, At(c.from), At(c.to), At(c.from2), At(c.to2), {});
    SalesQuestion q1 = ItemQuestion(c.from, c.to, c.open, c.zero);
    // The second period always counts the open last session, whatever the case asks for the first.
    SalesQuestion q2 = ItemQuestion(c.from2, c.to2, /*openSessions=*/true, c.zero);
    const auto expected = ExpectedPairs(ledger, items, q1, q2, c.items);
    const auto rows = PairRows(p.modules.Module(512));
    ExpectPairsMatch(rows, expected);
    // tblData must hold six rows in every case, whatever items are chosen.
    EXPECT_EQ(p.modules.Module(512).tblData.RecordCount(), 6);
    double q = 0, q2sum = 0;
    for (const auto& [i, e] : expected) q += e.first.qty, q2sum += e.second.qty;
    // Both periods need sales, or the equal and less-than comparisons below would hold trivially.
    EXPECT_GT(q, 0);
    EXPECT_GT(q2sum, 0);
    // Only the second and third cases give the same period twice.
    if (c.from == c.from2 && c.to == c.to2) {
      // The open last session makes the difference unless asked for in both.
      if (c.open) EXPECT_NEAR(q, q2sum, 1e-6);
      else EXPECT_LT(q, q2sum);
    }
  }
}

// Uses two three-day periods about two months apart.
TEST(ItemSalesComparison, ItemsOfOnePeriodOnlyAndNamesFromTheMenu) {
  orv::chain::ChainOptions o = SmallChain(12);
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate f1(2016, 11, 1), t1(2016, 11, 3), f2(2017, 1, 10), t2(2017, 1, 12);
  p.SetCriteria({{kCritDate, PeriodText(f1, t1)}, {kCritDate2, PeriodText(f2, t2)}});
  p.modules.Module(512).DisplayReport(false, kExportNothing, At(f1), At(t1), At(f2), At(t2), {});
  const auto expected = ExpectedPairs(ledger, items, ItemQuestion(f1, t1), ItemQuestion(f2, t2, true), std::nullopt);
  ExpectPairsMatch(PairRows(p.modules.Module(512)), expected);
  int onlySecond = 0;
  // Adding a bool counts 0 or 1. An item counts when it had no quantity and no gross in the first
  // period but sold in the second.
  for (const auto& [i, e] : expected) onlySecond += e.first.qty == 0 && e.first.gross == 0 && e.second.qty != 0;
  EXPECT_GT(onlySecond, 0) << "short periods should leave some items sold in one of them only";
  data::MemDataset& d = p.modules.Module(512).tblSubData;
  for (int r = 0; r < d.RecordCount(); ++r) {
    const int item = Cell(d, r, "ItemNo").toInt();
    // Names and groups are read from branch 1's menu and cut to 25 characters.
    EXPECT_EQ(Cell(d, r, "ItemName").toString().toStdString(), items.Item(1, item).name.substr(0, 25));
    EXPECT_EQ(Cell(d, r, "GNo").toInt(), items.Item(1, item).group);
    EXPECT_EQ(Cell(d, r, "GName").toString().toStdString(), items.Group(1, items.Item(1, item).group).substr(0, 25));
  }
}

// With only the first date row set and no second period bounds passed, the run must throw
// ReportRunError.
TEST(ItemSalesComparison, NeedsASecondPeriod) {
  Program p;
  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}});
  EXPECT_THROW(p.modules.Module(512).DisplayReport(false, kExportNothing, At({2016, 11, 1}), At({2016, 11, 30}), {}), ReportRunError);
}

TEST(ItemSalesComparison, ExportsReadBack) {
  orv::chain::ChainOptions o = SmallChain(6);
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate f1(2016, 11, 1), t1(2016, 11, 30), f2(2016, 12, 1), t2(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}, {kCritDate2, "01/12/2016 - 31/12/2016"}});
  const auto expected = ExpectedPairs(ledger, items, ItemQuestion(f1, t1), ItemQuestion(f2, t2, true), std::nullopt);
  // The spreadsheet must show the cost totals of both periods.
  double cost = 0, cost2 = 0;
  for (const auto& [i, e] : expected) cost += e.first.cost, cost2 += e.second.cost;
  // Both exports run under the name "Compare", so their mailed files are Compare.xls and
  // Compare.pdf.
  for (uint8_t type : {kExportSpreadsheet, kExportPdf})
    p.modules.Module(512).DisplayReport(false, type, At(f1), At(t1), At(f2), At(t2), QStringLiteral("Compare"));
  ExpectPdfTexts(p.MailFile(QStringLiteral("Compare.pdf")),
                 {"Item Sales Comparison", "First period", "Second period", "01/12/2016 - 31/12/2016", "All items"});
  ExpectXlsNumbers(p.MailFile(QStringLiteral("Compare.xls")), {cost, cost2});
}

}  // namespace
}  // namespace orv::reports::test
