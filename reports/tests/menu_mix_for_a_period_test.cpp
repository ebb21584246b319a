// Menu mix for a period against the generator's ledger: every item the first branch's menu
// names, with each selected branch's quantity and share of its counted quantity; group and
// branch roll-ups; branches known by their own number and name, whatever their row position.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "reports/filters/criteria.h"
#include "reports/items/menu_mix_for_a_period_internal.h"
#include "reports/tests/item_ledger.h"
#include "testsupport/readers.h"
#include "xbase/names.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

namespace fs = std::filesystem;

// ExpectedMix fills this and ExpectMixMatches reads it. total has a key for every selected branch,
// even one that sold nothing, so its size is the number of branches the report lists under each
// item.
struct MixExpected {
  std::vector<int> reported;                        // items the first branch's menu names, in order
  std::map<int, double> total;                      // branch -> counted quantity
  std::map<std::pair<int, int>, double> qty;        // (branch, item)
};

// The ledger's answer over the selected branches `branches` (in walk order, the first's menu).
MixExpected ExpectedMix(const Ledger& ledger, const ItemLedger& items, const SalesQuestion& q, const std::vector<int>& branches,
                        const std::optional<std::set<int>>& chosenItems, const std::optional<std::set<int>>& chosenGroups,
                        const Positions<LedgerMenuItem>& menu) {
  MixExpected e;
  // Starts at 1 and stops at 7200, so position 0 and menu entries past 7200 never give a row. An
  // entry with an empty name gives none either, even if it sold.
  for (size_t i = 1; i < menu.size() && i <= 7200; ++i)
    if (!menu[i].name.empty()) e.reported.push_back(static_cast<int>(i));
  // Seeding each selected branch with zero makes total's keys the selection, so checks of other
  // branches are skipped below.
  for (int est : branches) e.total[est] = 0;
  for (const LedgerCheck* k : CountedChecks(ledger, q)) {
    if (!e.total.count(k->estNo)) continue;
    for (const LedgerLine& l : items.LinesOf(*k)) {
      // Lines outside 1..7200 or left out by the item filter add to neither an item's quantity nor
      // the branch's counted quantity.
      if (l.refNo < 1 || l.refNo > 7200 || (chosenItems && !chosenItems->count(l.refNo))) continue;
      // An item past the end of the first branch's menu falls in group 0, so under a group filter
      // its lines drop out unless 0 is chosen.
      const int group = l.refNo < static_cast<int>(menu.size()) ? menu[static_cast<size_t>(l.refNo)].group : 0;
      if (chosenGroups && !chosenGroups->count(group)) continue;
      // Counted quantity includes items whose menu name is empty, so the shares of the named items
      // can add up to less than 100.
      e.qty[{k->estNo, l.refNo}] += l.qty;
      e.total[k->estNo] += l.qty;
    }
  }
  return e;
}

// Percentage of part in whole; a zero whole gives 0 instead of a division by zero. For example, 3
// of 12 gives 25.
double Share(double part, double whole) { return whole != 0 ? part / whole * 100 : 0; }

// Quantity and summed share of one (branch, group) pair or of one branch, rebuilt from the
// expected sub-rows.
struct GroupTotal {
  double qty = 0, share = 0;
};

// Compares the rows; `estOf` maps a report branch number to the ledger's, `menu` is the first
// branch's menu as the ledger holds it.
void ExpectMixMatches(TdmMenumixforaperiod& m, const ItemLedger& items, const MixExpected& e, const Positions<LedgerMenuItem>& menu,
                      const std::map<std::pair<int, int>, GroupTotal>& groupTotals, const std::map<int, int>& estOf,
                      const std::map<int, QString>& names) {
  data::MemDataset& data = m.tblData;
  ASSERT_EQ(data.RecordCount(), static_cast<int>(e.reported.size()));
  for (int r = 0; r < data.RecordCount(); ++r) {
    const int item = Cell(data, r, "ItemNo").toInt();
    // The report keeps at most 25 characters of a name, so the ledger's name is cut the same way
    // before comparing.
    EXPECT_EQ(Cell(data, r, "ItemName").toString().toStdString(), menu[static_cast<size_t>(item)].name.substr(0, 25));
    EXPECT_EQ(Cell(data, r, "GNo").toInt(), menu[static_cast<size_t>(item)].group);
  }
  data::MemDataset& sub = m.tblSubData;
  // One sub-row for each reported item in each selected branch, zero quantities included. For
  // example, 40 items over 6 branches give 240 rows.
  EXPECT_EQ(sub.RecordCount(), static_cast<int>(e.reported.size() * e.total.size()));
  std::map<std::pair<int, int>, GroupTotal> groups;
  std::map<int, GroupTotal> branchTotals;
  double grand = 0;
  // grand is the counted quantity of all selected branches together; every sub-row and per-branch
  // row must carry it.
  for (const auto& [est, t] : e.total) grand += t;
  for (int r = 0; r < sub.RecordCount(); ++r) {
    const int branch = Cell(sub, r, "BranchID").toInt(), item = Cell(sub, r, "ItemNo").toInt();
    SCOPED_TRACE(std::to_string(branch) + "/" + std::to_string(item));
    // estOf turns the report's branch number into the ledger's, so a branch whose number was
    // changed is still matched to its own sales.
    ASSERT_TRUE(estOf.count(branch));
    const int est = estOf.at(branch);
    // An item a branch never sold is expected with quantity 0, and so with share 0.
    const double qty = e.qty.count({est, item}) ? e.qty.at({est, item}) : 0;
    EXPECT_NEAR(Cell(sub, r, "Qty").toDouble(), qty, 1e-6);
    const double share = Share(qty, e.total.at(est));
    EXPECT_NEAR(Cell(sub, r, "Gross").toDouble(), share, 1e-9);
    EXPECT_EQ(Cell(sub, r, "BName").toString().trimmed(), names.at(branch));
    EXPECT_NEAR(Cell(sub, r, "TotalQty").toDouble(), grand, 1e-6);
    const int group = menu[static_cast<size_t>(item)].group;
    EXPECT_EQ(Cell(sub, r, "GNo").toInt(), group);
    // The roll-ups are summed from the expected values under the report's branch number, so they
    // can be compared with the report's Totals and per-branch tables.
    groups[{branch, group}].qty += qty, groups[{branch, group}].share += share;
    branchTotals[branch].qty += qty, branchTotals[branch].share += share;
  }
  // Equal sizes, together with each key being found below, mean the report has exactly these
  // (branch, group) pairs.
  EXPECT_EQ(groupTotals.size(), groups.size());
  for (const auto& [key, g] : groups) {
    ASSERT_TRUE(groupTotals.count(key));
    EXPECT_NEAR(groupTotals.at(key).qty, g.qty, 1e-6);
    EXPECT_NEAR(groupTotals.at(key).share, g.share, 1e-9);
  }
  data::MemDataset& b = m.tbTotalsBranch;
  EXPECT_EQ(b.RecordCount(), static_cast<int>(branchTotals.size()));
  for (int r = 0; r < b.RecordCount(); ++r) {
    const int branch = Cell(b, r, "BID").toInt();
    ASSERT_TRUE(branchTotals.count(branch));
    EXPECT_NEAR(Cell(b, r, "SumQty").toDouble(), branchTotals.at(branch).qty, 1e-6);
    EXPECT_NEAR(Cell(b, r, "SumGross").toDouble(), branchTotals.at(branch).share, 1e-9);
    // The expected GNO is the branch's smallest group number other than 0, or 0 if it has no
    // other. A leading 0 is replaced by the next key because of the lowest == 0 test.
    int lowest = 0;
    for (const auto& [key, g] : groups)
      if (key.first == branch && (lowest == 0 || key.second < lowest)) lowest = key.second;
    EXPECT_EQ(Cell(b, r, "GNO").toInt(), lowest);
    EXPECT_NEAR(Cell(b, r, "QtyTotals").toDouble(), grand, 1e-6);
  }
}

// Looks up the module by the id every test here uses and casts it to the menu-mix type to reach
// its tables.
TdmMenumixforaperiod& Module(Program& p) { return static_cast<TdmMenumixforaperiod&>(p.modules.Module(0x20000)); }

// Runs with a preview and returns "Totals" (branch, group) as the preview showed it.
std::map<std::pair<int, int>, GroupTotal> Collect(Program& p, QDate from, QDate to) {
  std::map<std::pair<int, int>, GroupTotal> totals;
  // tblTotals is read inside the callback, while the preview is up; the other tables are checked
  // after the run returns.
  RunModule(p, p.modules.Module(0x20000), from, to, RunOutput::Preview, [&] {
    data::MemDataset& t = Module(p).tblTotals;
    for (int r = 0; r < t.RecordCount(); ++r)
      totals[{Cell(t, r, "BID").toInt(), Cell(t, r, "GNO").toInt()}] = {
          Cell(t, r, "SumQty").toDouble(), Cell(t, r, "SumGross").toDouble()};
  });
  return totals;
}

// Each case adds its criteria to the date range and compares the report with the ledger's answer
// for the same branches, filters and zero-check and open-session options.
TEST(MenuMixForAPeriod, MatchesTheLedger) {
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QString>> criteria;
    std::vector<int> branches;
    std::optional<std::set<int>> items, groups;
    // zero and open choose whether zero checks and open sessions are counted, matching the
    // criteria the case sets.
    bool zero, open;
  };
  const std::vector<Case> cases = {
      {"every branch", {}, {1, 2, 3, 4, 5, 6}, std::nullopt, std::nullopt, false, false},
      // Branch 2 first: its small menu names the items, whatever the others' menus say.
      {"branch 2's menu", {{kCritBranches, "2,3"}}, {2, 3}, std::nullopt, std::nullopt, false, false},
      {"zero checks and open sessions", {{kCritZeroChecks, "True"}, {kCritOpenSessions, "True"}}, {1, 2, 3, 4, 5, 6},
       std::nullopt, std::nullopt, true, true},
      {"group 2", {{kCritMenuGroups, "2"}}, {1, 2, 3, 4, 5, 6}, std::nullopt, std::set<int>{2}, false, false},
      {"an empty items row counts nothing", {{kCritItems, ""}}, {1, 2, 3, 4, 5, 6}, std::set<int>{}, std::nullopt, false, false},
  };
  Program p(SmallChain(8));
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const std::map<int, QString> names = LedgerBranchNames(p.chain);
  // Report and ledger branch numbers agree here, so each branch maps to itself.
  std::map<int, int> same;
  for (const auto& [est, name] : names) same[est] = est;
  const QDate from(2016, 12, 10), to(2017, 1, 31);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The date criterion goes first and the case's own rows are appended after it.
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "10/12/2016 - 31/01/2017"}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    p.SetCriteria(criteria);
    const auto totals = Collect(p, from, to);
    // Expectations use the first branch of the case, the branch whose menu names the report's
    // items.
    const auto& menu = items.menus.at(c.branches.front());
    const MixExpected e = ExpectedMix(ledger, items, ItemQuestion(from, to, c.open, c.zero), c.branches, c.items, c.groups, menu);
    ExpectMixMatches(Module(p), items, e, menu, totals, same, names);
    // Each branch's shares add up to 100 when every item it sold is named.
    std::map<int, double> shares;
    data::MemDataset& sub = Module(p).tblSubData;
    for (int r = 0; r < sub.RecordCount(); ++r)
      shares[Cell(sub, r, "BranchID").toInt()] += Cell(sub, r, "Gross").toDouble();
    for (int est : c.branches) {
      // A branch with no counted quantity gets share 0 for every item from Share, so its sum is 0
      // rather than 100.
      if (e.total.at(est) == 0) {
        EXPECT_EQ(shares[est], 0) << est;
        continue;
      }
      double named = 0;
      for (int i : e.reported) named += e.qty.count({est, i}) ? e.qty.at({est, i}) : 0;
      // The shares reach 100 only when the reported items cover all the counted quantity. Sales of
      // items without a row leave the sum below 100.
      if (named == e.total.at(est)) EXPECT_NEAR(shares[est], 100, 1e-9) << est;
      else EXPECT_LT(shares[est], 100) << est;
    }
  }
}

TEST(MenuMixForAPeriod, BranchesByTheirOwnNumberAndUnnamedItems) {
  Program p(SmallChain(8));
  const Ledger ledger(p.chain);
  ItemLedger items(p.chain);
  std::map<int, QString> names = LedgerBranchNames(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  // Branch 3's row now says EST_NO 30: its sales are reported under 30 with its own name (its
  // row position is still 3).
  {
    // Every row whose EST_NO is 3 is rewritten in place; a missing value reads as 0 and is left
    // alone.
    auto t = xb::Table::Open(xb::ResolveInFolder(p.chain, "ESTBCNFG.DBF"), xb::OpenMode::Shared);
    const int estNo = t->FieldIndex("EST_NO");
    for (uint32_t r = 1; r <= t->RecordCount(); ++r)
      if (xb::GetInteger(t->ReadRecord(r), t->fields()[estNo]).value_or(0) == 3) {
        xb::RecordBuffer b = t->RecordFor(r);
        b.SetInteger(estNo, 30);
        t->Write(r, b);
      }
  }
  // The expected names move branch 3's name to 30, the number the report now lists that branch
  // under.
  names[30] = names.at(3);
  names.erase(3);
  // The best-selling item of branch 1's menu loses its name: no rows for it, its sales still
  // in the branches' totals.
  const MixExpected before =
      ExpectedMix(ledger, items, ItemQuestion(from, to), {1, 2, 3, 4, 5, 6}, std::nullopt, std::nullopt, items.menus.at(1));
  int best = 0;
  // best is branch 1's item with the largest quantity. The comparison is strict, so on a tie the
  // lower item number is kept.
  for (const auto& [key, q] : before.qty)
    if (key.first == 1 && (best == 0 || q > before.qty.at({1, best}))) best = key.second;
  {
    auto t = xb::Table::Open(xb::ResolveInFolder(p.chain / "Branches" / "B001", "MENU.DBF"), xb::OpenMode::Shared);
    uint32_t live = 0;
    // Menu positions count live rows only. The || stops before ++live on deleted rows, so the
    // best-th live row is the item numbered best.
    for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
      if (t->IsDeleted(r) || ++live != static_cast<uint32_t>(best)) continue;
      xb::RecordBuffer b = t->RecordFor(r);
      // A description of only spaces is expected to read as an empty name, giving the item no row.
      b.SetText(t->FieldIndex("DESCRIPT"), "   ", t->codec());
      t->Write(r, b);
    }
  }
  // The ledger's copy of the menu is cleared too, so the expected rows leave the item out in the
  // same way.
  items.menus.at(1)[static_cast<size_t>(best)].name.clear();

  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  const auto totals = Collect(p, from, to);
  const auto& menu = items.menus.at(1);
  const MixExpected e = ExpectedMix(ledger, items, ItemQuestion(from, to), {1, 2, 3, 4, 5, 6}, std::nullopt, std::nullopt, menu);
  EXPECT_EQ(std::count(e.reported.begin(), e.reported.end(), best), 0);
  // Report branch 30 maps to ledger branch 3, whose sales it carries.
  ExpectMixMatches(Module(p), items, e, menu, totals, {{1, 1}, {2, 2}, {30, 3}, {4, 4}, {5, 5}, {6, 6}}, names);
  data::MemDataset& b = Module(p).tbTotalsBranch;
  for (int r = 0; r < b.RecordCount(); ++r)
    if (Cell(b, r, "BID").toInt() == 1) EXPECT_LT(Cell(b, r, "SumGross").toDouble(), 100);
}

// The roll-ups print the group and branch names the report knows, never "Group 14 / Branch 3".
TEST(MenuMixForAPeriod, RollUpsNameTheirGroupsAndBranches) {
  Program p(SmallChain(4));
  const ItemLedger items(p.chain);
  const std::map<int, QString> branches = LedgerBranchNames(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  QStringList groupNames;
  // Group and branch names are taken from tblTotals while the preview is up.
  RunModule(p, p.modules.Module(0x20000), from, to, RunOutput::Preview, [&] {
    data::MemDataset& t = Module(p).tblTotals;
    ASSERT_GT(t.RecordCount(), 0);
    for (int r = 0; r < t.RecordCount(); ++r) {
      const int branch = Cell(t, r, "BID").toInt(), group = Cell(t, r, "GNO").toInt();
      SCOPED_TRACE(std::to_string(branch) + "/" + std::to_string(group));
      EXPECT_EQ(Cell(t, r, "BName").toString(), branches.at(branch));
      // The groups are the first branch's.
      EXPECT_EQ(Cell(t, r, "GName").toString().toStdString(), items.Group(1, group));
      groupNames << Cell(t, r, "GName").toString();
    }
  });
  ASSERT_FALSE(groupNames.isEmpty());
  data::MemDataset& b = Module(p).tbTotalsBranch;
  ASSERT_GT(b.RecordCount(), 0);
  for (int r = 0; r < b.RecordCount(); ++r)
    EXPECT_EQ(Cell(b, r, "BName").toString(), branches.at(Cell(b, r, "BID").toInt()));

  // Every group name seen in the preview must also appear in the PDF text for the same period.
  const QString text =
      PdfWithoutNumbersForNames(p, p.modules.Module(0x20000), from, to, QStringLiteral("Mix"), QStringLiteral("Group|Branch"));
  for (const QString& name : groupNames) EXPECT_TRUE(text.contains(name)) << name.toStdString();
}

TEST(MenuMixForAPeriod, ExportsReadBack) {
  orv::chain::ChainOptions o = SmallChain(4);
  o.branches = 2;
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  const MixExpected e =
      ExpectedMix(ledger, items, ItemQuestion(from, to), {1, 2, 3, 4, 5}, std::nullopt, std::nullopt, items.menus.at(1));
  // grand is the one figure the spreadsheet must hold: all the counted quantity of the five
  // branches.
  double grand = 0;
  for (const auto& [est, t] : e.total) grand += t;
  // Both exports run without a preview, and each leaves a mail file named Mix that is read back
  // below.
  for (uint8_t type : {kExportSpreadsheet, kExportPdf})
    p.modules.Module(0x20000).DisplayReport(false, type, QDateTime(from, QTime()), QDateTime(to, QTime()), QStringLiteral("Mix"));
  // The PDF must hold each section's heading and a share printed as 100.00.
  ExpectPdfTexts(p.MailFile(QStringLiteral("Mix.pdf")), {"Menu Mix for a Period", "Per group and branch", "Per branch", "All branches", "100.00"});
  ExpectXlsNumbers(p.MailFile(QStringLiteral("Mix.xls")), {grand});
}

// The first branch's menu is read before any branch is worked, yet what its reading warns of
// stays among that branch's warnings, before those of the branches worked at once with it; the
// rows are the first branch's items and the same on one thread and on four.
TEST(MenuMixForAPeriod, FirstMenuWarningsKeepTheirPlaceOnSeveralThreads) {
  Program p(SmallChain(8));
  const ItemLedger items(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  const fs::path first = p.chain / "Branches" / "B001";
  // Removing PAGES.DBF from branch 1 makes the reading of the first branch's menu warn.
  ASSERT_TRUE(fs::remove(xb::ResolveInFolder(first, "PAGES.DBF")));
  {
    auto t = xb::Table::Open(xb::ResolveInFolder(p.chain / "Branches" / "B004", "SDET1216.DBF"), xb::OpenMode::Shared);
    const int refNo = t->FieldIndex("REF_NO");
    // Every third row among the first 40 gets REF_NO 9999, outside 1..7200, so the run on branch 4
    // warns about it.
    for (uint32_t r = 1; r <= t->RecordCount() && r <= 40; r += 3) {
      xb::RecordBuffer b = t->RecordFor(r);
      b.SetInteger(refNo, 9999);
      t->Write(r, b);
    }
  }
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  // named counts the items of branch 1's menu that the report must list, within the same 1..7200
  // bounds as ExpectedMix.
  const auto named = [&] {
    int n = 0;
    const auto& menu = items.menus.at(1);
    for (size_t i = 1; i < menu.size() && i <= 7200; ++i) n += menu[i].name.empty() ? 0 : 1;
    return n;
  }();
  ASSERT_GT(named, 0);

  QStringList oneThread;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    // The same program runs on one thread and then on four. The four-thread warnings must equal
    // the one-thread list exactly, order included.
    p.ctx.collectionThreads = threads;
    const QStringList warnings = RunModule(p, p.modules.Module(0x20000), from, to);
    if (threads == 1) oneThread = warnings;
    else EXPECT_EQ(warnings, oneThread);
    const auto at = [&](const QString& text) {
      for (int i = 0; i < warnings.size(); ++i)
        if (warnings[i].contains(text)) return i;
      return -1;
    };
    const int pages = at(QStringLiteral("PAGES.DBF is missing"));
    const int outside = at(QStringLiteral("REF_NO = 9999"));
    ASSERT_GE(pages, 0) << warnings.join(u'\n').toStdString();
    ASSERT_GE(outside, 0) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[pages].startsWith(QStringLiteral("Branch 1 "))) << warnings[pages].toStdString();
    EXPECT_TRUE(warnings[outside].startsWith(QStringLiteral("Branch 4 "))) << warnings[outside].toStdString();
    // Branch 1's menu warning must come before branch 4's warning about the out-of-range rows.
    EXPECT_LT(pages, outside);
    EXPECT_EQ(Module(p).tblData.RecordCount(), named);
  }
}

}  // namespace
}  // namespace orv::reports::test
