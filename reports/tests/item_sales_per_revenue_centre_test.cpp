// Item sales per revenue centre against the generator's ledger: per branch and sold item one row
// per revenue centre of the branch, and the three roll-ups; menus and centres are each branch's
// own. Also the invariant that the centres add up to the item sales report's quantities.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "reports/filters/criteria.h"
#include "reports/items/item_sales_per_revenue_centre_internal.h"
#include "reports/tests/item_ledger.h"
#include "testsupport/readers.h"
#include "xbase/names.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

// Checks a day in the chain most tests here read.
constexpr int kChecksPerDay = 10;

namespace fs = std::filesystem;
using Key3 = std::tuple<int, int, int>;

// Holds the ledger's answer for one run. byCentre has an entry, possibly all zero, for every
// centre of the branch of each sold item. The three roll-ups sum those entries by group, by
// branch, and by centre number alone.
struct Expected {
  std::set<std::pair<int, int>> sold;          // (branch, item)
  std::map<Key3, ItemTotal> byCentre;          // (branch, item, RCNO) for every centre of a sold item
  std::map<Key3, ItemTotal> groups;            // (branch, group, RCNO)
  std::map<std::pair<int, int>, ItemTotal> branches;  // (branch, RCNO)
  std::map<int, ItemTotal> centres;            // RCNO
};

// Sums only qty, gross and net, so any other field of `t` keeps its value.
void Add(ItemTotal& t, const ItemTotal& o) { t.qty += o.qty, t.gross += o.gross, t.net += o.net; }

// The ledger's answer: each branch's menu and centres by position; a line counts when its item is
// on the branch's menu and chosen, and its group chosen; figures go to the check's centre slot.
Expected ExpectedPerCentre(const Ledger& ledger, const ItemLedger& items, const SalesQuestion& q,
                           const std::optional<std::set<int>>& chosenItems, const std::optional<std::set<int>>& chosenGroups,
                           const std::map<std::pair<int, int>, int>& centreOf = {}) {
  Expected e;
  // Keyed by the centre's position in the branch's revenueCentres list, not by RCNO. The loop
  // after the checks maps each position to its number.
  std::map<Key3, ItemTotal> slot;  // (branch, item, slot)
  for (const LedgerCheck* k : CountedChecks(ledger, q)) {
    // A branch without a menu gets an empty one, so `counts` rejects every one of its lines.
    const auto& menu = items.menus.count(k->estNo) ? items.menus.at(k->estNo) : Positions<LedgerMenuItem>{};
    // Valid positions run from 1 to size - 1. Take a list of size 5: centres is 4, so a check at 9
    // is skipped entirely. A check at 0 is recorded, but in slot 0, which the roll-up loop never
    // reads; its items are still marked sold.
    const int centres = items.revenueCentres.count(k->estNo) ? static_cast<int>(items.revenueCentres.at(k->estNo).size()) - 1 : 0;
    // An entry in centreOf replaces the check's revCenter. This mirrors a REV_CENTER rewritten in
    // the files, because the ledger was read before the rewrite.
    auto ov = centreOf.find({k->estNo, k->billNo});
    const int rc = ov == centreOf.end() ? k->revCenter : ov->second;
    if (rc < 0 || rc > centres) continue;
    // A reference counts only if it is from 1 to menu.size() - 1, in chosenItems when that is set,
    // and its menu group is in chosenGroups when that is set. An empty chosenItems therefore
    // counts nothing.
    auto counts = [&](int ref) {
      return ref >= 1 && ref < static_cast<int>(menu.size()) && (!chosenItems || chosenItems->count(ref)) &&
             (!chosenGroups || chosenGroups->count(menu[static_cast<size_t>(ref)].group));
    };
    for (const LedgerLine& l : items.LinesOf(*k)) {
      if (!counts(l.refNo)) continue;
      e.sold.insert({k->estNo, l.refNo});
      // Gross is qty times the raw price and net is qty times the price paid. For example, 2 units
      // at 5.00, paid at 4.50, give gross 10 and net 9.
      Add(slot[{k->estNo, l.refNo, rc}], {l.qty, l.qty * l.rawPrice, l.qty * l.pricePaid});
    }
    // Discounts lower only net. They do not mark an item as sold, so an item with only discounts
    // here gets no row.
    for (const LedgerItemDiscount& d : items.DiscountsOf(*k))
      if (counts(d.refNo)) slot[{k->estNo, d.refNo, rc}].net -= d.amount;
  }
  // Every centre position from 1 upward produces a row for each sold item. Its figures feed the
  // group, branch and centre roll-ups under the centre's RCNO, which is centres[j].first.
  for (const auto& [est, item] : e.sold) {
    const auto& centres = items.revenueCentres.at(est);
    const int group = items.Item(est, item).group;
    for (size_t j = 1; j < centres.size(); ++j) {
      const int rcNo = centres[j].first;
      // A centre where the item sold nothing gets a zero ItemTotal.
      const ItemTotal f = slot.count({est, item, static_cast<int>(j)}) ? slot.at({est, item, static_cast<int>(j)}) : ItemTotal{};
      e.byCentre[{est, item, rcNo}] = f;
      Add(e.groups[{est, group, rcNo}], f);
      Add(e.branches[{est, rcNo}], f);
      Add(e.centres[rcNo], f);
    }
  }
  return e;
}

// Compares only qty, gross and net, each within 1e-6.
void ExpectNear(const ItemTotal& got, const ItemTotal& want) {
  EXPECT_NEAR(got.qty, want.qty, 1e-6);
  EXPECT_NEAR(got.gross, want.gross, 1e-6);
  EXPECT_NEAR(got.net, want.net, 1e-6);
}

// Reads the three named numeric columns of row r as one ItemTotal.
ItemTotal Figures(data::MemDataset& d, int r, const char* qty, const char* gross, const char* net) {
  return {Cell(d, r, qty).toDouble(), Cell(d, r, gross).toDouble(), Cell(d, r, net).toDouble()};
}

// "Totals" as the report saw it (the run closes it afterwards).
using CentreTotals = std::map<int, ItemTotal>;

// Checks every table of the module against `e`. tblData must hold each branch and item pair once,
// named from that branch's menu. tblSubData, tblGroupTotals and tblBranchTotals must match e's
// maps in both count and key. The totals read during the preview must match e.centres.
void ExpectMatches(TdmItemSalesperRevenueCenter& m, const ItemLedger& items, const Expected& e, const CentreTotals& centreTotals) {
  data::MemDataset& data = m.tblData;
  std::set<std::pair<int, int>> sold;
  for (int r = 0; r < data.RecordCount(); ++r) {
    const int est = Cell(data, r, "BranchID").toInt(), item = Cell(data, r, "ItemNo").toInt();
    // insert reports false for a branch and item pair seen before.
    EXPECT_TRUE(sold.insert({est, item}).second);
    const LedgerMenuItem mi = items.Item(est, item);
    EXPECT_EQ(Cell(data, r, "ItemName").toString().toStdString(), mi.name.substr(0, 25));
    EXPECT_EQ(Cell(data, r, "GNo").toInt(), mi.group);
    EXPECT_EQ(Cell(data, r, "GName").toString().toStdString(), items.Group(est, mi.group).substr(0, 25));
  }
  EXPECT_EQ(sold, e.sold);
  data::MemDataset& sub = m.tblSubData;
  // The count plus the check that every key is present pin the sub rows to byCentre's keys.
  EXPECT_EQ(sub.RecordCount(), static_cast<int>(e.byCentre.size()));
  for (int r = 0; r < sub.RecordCount(); ++r) {
    const Key3 key{Cell(sub, r, "BranchID").toInt(), Cell(sub, r, "ItemNo").toInt(),
                   Cell(sub, r, "RCNO").toInt()};
    SCOPED_TRACE(std::to_string(std::get<0>(key)) + "/" + std::to_string(std::get<1>(key)) + "/" + std::to_string(std::get<2>(key)));
    ASSERT_TRUE(e.byCentre.count(key));
    ExpectNear(Figures(sub, r, "Qty", "Gross", "Net"), e.byCentre.at(key));
    const auto& centres = items.revenueCentres.at(std::get<0>(key));
    EXPECT_EQ(Cell(sub, r, "RCName").toString().toStdString(), centres[static_cast<size_t>(std::get<2>(key))].second);
  }
  data::MemDataset& g = m.tblGroupTotals;
  EXPECT_EQ(g.RecordCount(), static_cast<int>(e.groups.size()));
  for (int r = 0; r < g.RecordCount(); ++r) {
    const Key3 key{Cell(g, r, "BranchID").toInt(), Cell(g, r, "GNo").toInt(), Cell(g, r, "RCNO").toInt()};
    ASSERT_TRUE(e.groups.count(key));
    ExpectNear(Figures(g, r, "Qty", "Gross", "Net"), e.groups.at(key));
  }
  data::MemDataset& b = m.tblBranchTotals;
  EXPECT_EQ(b.RecordCount(), static_cast<int>(e.branches.size()));
  for (int r = 0; r < b.RecordCount(); ++r) {
    const std::pair<int, int> key{Cell(b, r, "BranchID").toInt(), Cell(b, r, "RCNO").toInt()};
    ASSERT_TRUE(e.branches.count(key));
    ExpectNear(Figures(b, r, "Qty", "Gross", "Net"), e.branches.at(key));
  }
  EXPECT_EQ(centreTotals.size(), e.centres.size());
  for (const auto& [rc, t] : centreTotals) {
    ASSERT_TRUE(e.centres.count(rc));
    ExpectNear(t, e.centres.at(rc));
  }
}

// Casts module 0x8000 to its concrete type so its roll-up tables can be reached. static_cast
// performs no runtime check.
TdmItemSalesperRevenueCenter& Module(Program& p) {
  return static_cast<TdmItemSalesperRevenueCenter&>(p.modules.Module(0x8000));
}

// Runs the report with a preview and returns "Totals" as the preview showed it.
CentreTotals Collect(Program& p, QDate from, QDate to) {
  CentreTotals totals;
  RunModule(p, p.modules.Module(0x8000), from, to, RunOutput::Preview, [&] {
    data::MemDataset& t = Module(p).tblTotals;
    for (int r = 0; r < t.RecordCount(); ++r) {
      const int rc = Cell(t, r, "RCNo").toInt();
      // Each centre number may appear only once in tblTotals.
      EXPECT_EQ(totals.count(rc), 0u) << "centre " << rc << " twice";
      totals[rc] = Figures(t, r, "SumQty", "SumGross", "SumNet");
    }
  });
  return totals;
}

TEST(ItemSalesPerRevenueCentre, MatchesTheLedger) {
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QString>> criteria;
    std::optional<std::set<int>> revCenters, items, groups;
    bool zero = false;
  };
  const std::vector<Case> cases = {
      {"all", {}, std::nullopt, std::nullopt, std::nullopt, false},
      {"centre 2 chosen: every centre keeps its rows", {{kCritRevCenters, "2"}}, std::set<int>{2}, std::nullopt, std::nullopt, false},
      {"group 3", {{kCritMenuGroups, "3"}}, std::nullopt, std::nullopt, std::set<int>{3}, false},
      {"items 5 and 7", {{kCritItems, "5,7"}}, std::nullopt, std::set<int>{5, 7}, std::nullopt, false},
      {"an empty items row counts nothing", {{kCritItems, ""}}, std::nullopt, std::set<int>{}, std::nullopt, false},
      {"zero checks", {{kCritZeroChecks, "True"}}, std::nullopt, std::nullopt, std::nullopt, true},
  };
  // One program serves all six cases; each case resets the criteria before it runs.
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 11, 20), to(2017, 1, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "20/11/2016 - 10/01/2017"}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    p.SetCriteria(criteria);
    const CentreTotals totals = Collect(p, from, to);
    // The centre choice goes into the ledger question, and open sessions stay uncounted in every
    // case.
    const Expected e = ExpectedPerCentre(ledger, items, ItemQuestion(from, to, false, c.zero, c.revCenters), c.items, c.groups);
    // Only the empty items row expects no sales. Every other case must find some, so its
    // comparisons are not vacuous.
    if (c.items && c.items->empty()) EXPECT_TRUE(e.sold.empty());
    else EXPECT_FALSE(e.sold.empty());
    ExpectMatches(Module(p), items, e, totals);
    if (c.revCenters) {
      // Centres not chosen still have rows, all zero.
      for (const auto& [key, t] : e.byCentre)
        if (std::get<2>(key) != 2) EXPECT_EQ(t.qty, 0);
    }
  }
}

// Sets REV_CENTER of the check `bill` in its sales table.
void SetCentre(const fs::path& sales, int bill, int centre) {
  // Rewrites REV_CENTER on every record whose BILL_NO equals `bill`. A record with no bill number
  // reads as 0 and matches only bill 0.
  auto t = xb::Table::Open(sales, xb::OpenMode::Shared);
  const int billNo = t->FieldIndex("BILL_NO");
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    if (xb::GetInteger(t->ReadRecord(r), t->fields()[billNo]).value_or(0) != bill) continue;
    xb::RecordBuffer b = t->RecordFor(r);
    b.SetInteger(t->FieldIndex("REV_CENTER"), centre);
    t->Write(r, b);
  }
}

TEST(ItemSalesPerRevenueCentre, CentreZeroAndUnknownCentres) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  // One check of branch 1 moves to centre 0 (its items sold, its figures nowhere), one to centre
  // 9, which the branch does not have (nothing of it counts; a warning says so).
  std::map<std::pair<int, int>, int> moved;
  // Takes the first two counted checks of branch 1 that have sale lines. The first moves to centre
  // 0 and the second to centre 9.
  for (const LedgerCheck* k : CountedChecks(ledger, ItemQuestion(from, to)))
    if (k->estNo == 1 && moved.size() < 2 && !items.LinesOf(*k).empty()) {
      const int centre = moved.empty() ? 0 : 9;
      SetCentre(p.chain / k->file, k->billNo, centre);
      moved[{k->estNo, k->billNo}] = centre;
    }
  ASSERT_EQ(moved.size(), 2u);
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  const CentreTotals totals = Collect(p, from, to);
  // Passing `moved` makes the ledger apply the same centre changes that were written to the sales
  // files.
  const Expected e = ExpectedPerCentre(ledger, items, ItemQuestion(from, to), std::nullopt, std::nullopt, moved);
  ExpectMatches(Module(p), items, e, totals);
  // Exactly one warning is expected. It must name branch 1, the value 9, the file SLS1216.DBF and
  // a range of 0 to a single digit.
  ASSERT_EQ(p.windows.warnings.size(), 1u);
  EXPECT_TRUE(QRegularExpression(R"(Branch 1 \(.+\): REV_CENTER = 9 in .+SLS1216\.DBF lies outside 0 \.\. \d)",
                                 QRegularExpression::CaseInsensitiveOption)
                  .match(p.windows.warnings[0]).hasMatch())
      << p.windows.warnings[0].toStdString();
}

// Runs both item sales (module 32) and the per-centre report over three months, once without and
// once with zero checks. The sums of qty and gross over the item rows must equal the sums over the
// centre totals.
TEST(ItemSalesPerRevenueCentre, CentresAddUpToTheItemSales) {
  Program p(SmallChain(kChecksPerDay));
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  for (const char* zero : {"False", "True"}) {
    SCOPED_TRACE(zero);
    p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}, {kCritZeroChecks, zero}});
    RunModule(p, p.modules.Module(32), from, to);
    const CentreTotals totals = Collect(p, from, to);
    double items = 0, centres = 0, gross = 0, centreGross = 0;
    data::MemDataset& sub = p.modules.Module(32).tblSubData;
    for (int r = 0; r < sub.RecordCount(); ++r)
      items += Cell(sub, r, "Qty").toDouble(), gross += Cell(sub, r, "Gross").toDouble();
    for (const auto& [rc, t] : totals) centres += t.qty, centreGross += t.gross;
    EXPECT_GT(items, 0);
    EXPECT_NEAR(items, centres, 1e-6);
    EXPECT_NEAR(gross, centreGross, 1e-6);
  }
}

// The roll-ups print the branch and centre names the report knows, never "Branch 1 / Centre 1";
// a centre's total over all branches names it as each branch does.
TEST(ItemSalesPerRevenueCentre, RollUpsNameTheirBranchesAndCentres) {
  Program p(SmallChain(4));
  const ItemLedger items(p.chain);
  const std::map<int, QString> branches = LedgerBranchNames(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  // Filled during the preview, because tblTotals is closed after the run.
  std::map<int, QString> printedTotals;  // RCNo -> RCName, as the preview shows "Totals"
  RunModule(p, p.modules.Module(0x8000), from, to, RunOutput::Preview, [&] {
    data::MemDataset& t = Module(p).tblTotals;
    for (int r = 0; r < t.RecordCount(); ++r) printedTotals[Cell(t, r, "RCNo").toInt()] = Cell(t, r, "RCName").toString();
  });
  // Finds the name a branch gives to centre number `rc`, or returns an empty string if the branch
  // has no such centre.
  auto centreName = [&](int branch, int rc) {
    for (const auto& [number, name] : items.revenueCentres.at(branch))
      if (number == rc) return QString::fromStdString(name);
    return QString();
  };
  std::map<int, QStringList> namesOfCentre;
  data::MemDataset& b = Module(p).tblBranchTotals;
  ASSERT_GT(b.RecordCount(), 0);
  for (int r = 0; r < b.RecordCount(); ++r) {
    const int branch = Cell(b, r, "BranchID").toInt(), rc = Cell(b, r, "RCNO").toInt();
    SCOPED_TRACE(std::to_string(branch) + "/" + std::to_string(rc));
    EXPECT_EQ(Cell(b, r, "BranchName").toString(), branches.at(branch));
    const QString name = centreName(branch, rc);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(Cell(b, r, "RCName").toString(), name);
    // Collects the distinct names that branches give each centre, in the order of the rows.
    if (!namesOfCentre[rc].contains(name)) namesOfCentre[rc] << name;
  }
  EXPECT_EQ(printedTotals.size(), namesOfCentre.size());
  // A centre's total row must name it with those names joined by " / ". For example, branches
  // calling it A and B give "A / B".
  for (const auto& [rc, names] : namesOfCentre) EXPECT_EQ(printedTotals[rc], names.join(QStringLiteral(" / ")));

  // Every branch name in tblBranchTotals must appear in the PDF's text, as the helper returns it
  // for the pattern Centre|Branch.
  const QString text =
      PdfWithoutNumbersForNames(p, p.modules.Module(0x8000), from, to, QStringLiteral("PerCentre"), QStringLiteral("Centre|Branch"));
  for (int r = 0; r < b.RecordCount(); ++r) {
    const QString name = Cell(b, r, "BranchName").toString();
    EXPECT_TRUE(text.contains(name)) << name.toStdString();
  }
}

TEST(ItemSalesPerRevenueCentre, ExportsReadBack) {
  orv::chain::ChainOptions o = SmallChain(4);
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  // The expected figures come from the same December question that the exports use.
  const Expected e = ExpectedPerCentre(ledger, items, ItemQuestion(from, to), std::nullopt, std::nullopt);
  for (uint8_t type : {kExportSpreadsheet, kExportPdf})
    p.modules.Module(0x8000).DisplayReport(false, type, QDateTime(from, QTime()), QDateTime(to, QTime()),
                                           QStringLiteral("PerCentre"));
  ExpectPdfTexts(p.MailFile(QStringLiteral("PerCentre.pdf")), {"Item Sales per Revenue Centre", "Dining Room", "All branches"});
  // Every centre's total over all branches is printed.
  std::vector<double> gross;
  // Collected in RCNO order, one gross per centre from the roll-up over all branches.
  for (const auto& [rc, total] : e.centres) gross.push_back(total.gross);
  ExpectXlsNumbers(p.MailFile(QStringLiteral("PerCentre.xls")), gross);
}

}  // namespace
}  // namespace orv::reports::test
