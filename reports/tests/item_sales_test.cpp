// Item sales against the generator's ledger: one detail row per counted item over all branches
// with the quantity, gross and net of its counted sale lines less its item discounts, named from
// the menu the run loaded; the branch rows; the bounds of the menu tables; the exports.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "reports/filters/criteria.h"
#include "reports/tests/item_ledger.h"
#include "testsupport/readers.h"
#include "xbase/names.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

// Checks a day in the chain most tests here read.
constexpr int kChecksPerDay = 12;

namespace fs = std::filesystem;

struct ItemRow {
  int branchId, gNo;
  QString gName, name;
  ItemTotal total;
};

std::map<int, ItemRow> ItemRows(TdmReport& module) {
  data::MemDataset& d = module.tblSubData;
  std::map<int, ItemRow> out;
  for (int r = 0; r < d.RecordCount(); ++r) {
    auto v = [&](const char* f) { return Cell(d, r, f); };
    const int item = v("ItemNo").toInt();
    EXPECT_EQ(out.count(item), 0u) << "item " << item << " twice";
    out[item] = {v("BranchID").toInt(), v("GNo").toInt(), v("GName").toString(), v("ItemName").toString(),
                 {v("Qty").toDouble(), v("Gross").toDouble(), v("Net").toDouble()}};
  }
  return out;
}

// Compares every item row with the ledger; names and groups come from `menuOf` (the branch
// whose menu the run should have loaded) and `groupName`.
void ExpectItemsMatch(TdmReport& module, const std::map<int, ItemTotal>& expected,
                      const std::function<LedgerMenuItem(int)>& menuItem,
                      const std::function<std::string(int)>& groupName) {
  const std::map<int, ItemRow> rows = ItemRows(module);
  EXPECT_EQ(rows.size(), expected.size());
  for (const auto& [item, e] : expected) {
    SCOPED_TRACE("item " + std::to_string(item));
    auto it = rows.find(item);
    if (it == rows.end()) {
      ADD_FAILURE() << "missing";
      continue;
    }
    const ItemRow& r = it->second;
    EXPECT_EQ(r.branchId, 0);
    EXPECT_NEAR(r.total.qty, e.qty, 1e-6);
    EXPECT_NEAR(r.total.gross, e.gross, 1e-6);
    EXPECT_NEAR(r.total.net, e.net, 1e-6);
    const LedgerMenuItem m = menuItem(item);
    EXPECT_EQ(r.name.toStdString(), m.name.substr(0, 25));
    EXPECT_EQ(r.gNo, m.group);
    EXPECT_EQ(r.gName.toStdString(), groupName(m.group).substr(0, 25));
  }
}

void Collect(Program& p, QDate from, QDate to, bool show = false) {
  RunModule(p, p.modules.Module(32), from, to, show ? RunOutput::Preview : RunOutput::Nothing);
}

TEST(ItemSales, MatchesTheLedger) {
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QString>> criteria;
    bool open = false, zero = false;
    std::optional<std::set<int>> revCenters;
    std::optional<std::set<int>> items;
  };
  const std::vector<Case> cases = {
      {"all items", {}, false, false, std::nullopt, std::nullopt},
      {"zero checks and pay type 4 counted", {{kCritZeroChecks, "True"}}, false, true, std::nullopt, std::nullopt},
      {"open sessions", {{kCritOpenSessions, "True"}}, true, false, std::nullopt, std::nullopt},
      {"revenue centres 2 and 4", {{kCritRevCenters, "2,4"}}, false, false, std::set<int>{2, 4}, std::nullopt},
      {"items 5 and 7", {{kCritItems, "5,7"}}, false, false, std::nullopt, std::set<int>{5, 7}},
      {"an empty items row selects none", {{kCritItems, ""}}, false, false, std::nullopt, std::set<int>{}},
  };
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  // To the chain's end: its last session is still open.
  const QDate from(2016, 11, 15), to(2017, 1, 31);
  size_t allItems = 0;
  double allQty = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "15/11/2016 - 31/01/2017"}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    p.SetCriteria(criteria);
    Collect(p, from, to);
    const auto expected = ExpectedItemTotals(ledger, items, ItemQuestion(from, to, c.open, c.zero, c.revCenters), c.items);
    ExpectItemsMatch(
        p.modules.Module(32), expected, [&](int i) { return items.Item(1, i); }, [&](int n) { return items.Group(1, n); });
    // One branch row per live branch row, whatever the items.
    EXPECT_EQ(p.modules.Module(32).tblData.RecordCount(), 6);
    double qty = 0;
    for (const auto& [i, t] : expected) qty += t.qty;
    if (c.items && c.items->empty()) {
      EXPECT_TRUE(expected.empty());
    } else if (!c.items && !c.revCenters && !c.zero && !c.open) {
      allItems = expected.size(), allQty = qty;
      EXPECT_GT(allItems, 100u);
    } else {
      // Each option changes what is counted.
      EXPECT_FALSE(expected.empty());
      EXPECT_NE(qty, allQty);
    }
  }
}

// Rewrites field `field` of record `recno` of `table` to `value`.
void SetNumber(const fs::path& table, uint32_t recno, const char* field, int64_t value) {
  auto t = xb::Table::Open(table, xb::OpenMode::Shared);
  xb::RecordBuffer b = t->RecordFor(recno);
  b.SetInteger(t->FieldIndex(field), value);
  t->Write(recno, b);
}

// An item with only item-discount lines in the period still gets a row (no quantity, negative net).
TEST(ItemSales, AnItemWithOnlyDiscountLinesHasARow) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  ItemLedger items(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  // Take a discounted line's sale away: rewrite its item number to one never sold.
  const LedgerCheck* target = nullptr;
  for (const LedgerCheck* k : CountedChecks(ledger, ItemQuestion(from, to)))
    if (k->estNo == 3 && !items.DiscountsOf(*k).empty()) target = k;
  ASSERT_NE(target, nullptr);
  std::set<int> sold;
  for (const auto& [key, lines] : items.lines)
    for (const LedgerLine& l : lines) sold.insert(l.refNo);
  int unused = 1;
  while (sold.count(unused)) ++unused;
  // The check's discount lines move to the unused item; its sale lines stay where they are.
  for (LedgerItemDiscount& d : items.itemDiscounts.at(KeyOf(*target))) {
    SetNumber(p.chain / d.file, static_cast<uint32_t>(d.recno), "REF_NO", unused);
    d.refNo = unused;
  }
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  Collect(p, from, to);
  const auto expected = ExpectedItemTotals(ledger, items, ItemQuestion(from, to), std::nullopt);
  ASSERT_TRUE(expected.count(unused));
  EXPECT_EQ(expected.at(unused).qty, 0);
  EXPECT_LT(expected.at(unused).net, 0);
  ExpectItemsMatch(
      p.modules.Module(32), expected, [&](int i) { return items.Item(1, i); }, [&](int n) { return items.Group(1, n); });
}

// Appends rows to a branch list until it has `live` live rows; `fill` sets row n's fields.
void GrowList(const fs::path& table, int live, const std::function<void(xb::Table&, xb::RecordBuffer&, int)>& fill) {
  auto t = xb::Table::Open(table, xb::OpenMode::Shared);
  for (int n = static_cast<int>(t->LiveCount()) + 1; n <= live; ++n) {
    xb::RecordBuffer b = t->NewRecord();
    fill(*t, b, n);
    t->Append(b);
  }
}

TEST(ItemSales, MenuBoundsAndItemNumbersOutOfRange) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  ItemLedger items(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  const fs::path b1 = p.chain / "Branches" / "B001";

  // Branch 1's menu grows past 7200 rows and its groups past 270: item 7200 names group 271,
  // item 7199 group 270.
  GrowList(xb::ResolveInFolder(b1, "MENU.DBF"), 7205, [](xb::Table& t, xb::RecordBuffer& b, int n) {
    b.SetText(t.FieldIndex("DESCRIPT"), "Item " + std::to_string(n), t.codec());
    b.SetInteger(t.FieldIndex("PAGE_NUM"), n == 7200 ? 271 : n == 7199 ? 270 : 1);
    b.SetInteger(t.FieldIndex("REF_NO"), n);
  });
  GrowList(xb::ResolveInFolder(b1, "PAGES.DBF"), 272, [](xb::Table& t, xb::RecordBuffer& b, int n) {
    b.SetText(t.FieldIndex("PAGE_NAME"), "Group " + std::to_string(n), t.codec());
    b.SetInteger(t.FieldIndex("PAGE_NUM"), n);
  });
  auto& menu = items.menus.at(1);
  while (menu.size() <= 7200) {
    const int n = static_cast<int>(menu.size());
    menu.push_back({"Item " + std::to_string(n), n == 7200 ? 271 : n == 7199 ? 270 : 1});
  }
  auto& pages = items.pages.at(1);
  while (pages.size() <= 270) pages.push_back("Group " + std::to_string(pages.size()));

  // Four counted lines of branch 3 get the numbers 7200, 7199, 7201 and 0.
  std::vector<LedgerLine*> picked;
  for (const LedgerCheck* k : CountedChecks(ledger, ItemQuestion(from, to)))
    if (k->estNo == 3 && picked.size() < 4)
      picked.push_back(&items.lines.at(KeyOf(*k)).front());
  ASSERT_EQ(picked.size(), 4u);
  const int numbers[] = {7200, 7199, 7201, 0};
  for (size_t i = 0; i < 4; ++i) {
    SetNumber(p.chain / picked[i]->file, static_cast<uint32_t>(picked[i]->recno), "REF_NO", numbers[i]);
    picked[i]->refNo = numbers[i];
  }

  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  Collect(p, from, to, /*show=*/true);
  const auto expected = ExpectedItemTotals(ledger, items, ItemQuestion(from, to), std::nullopt);
  ASSERT_TRUE(expected.count(7200) && expected.count(7199));
  ExpectItemsMatch(
      p.modules.Module(32), expected, [&](int i) { return items.Item(1, i); },
      [&](int n) { return n <= 270 ? items.Group(1, n) : std::string(); });
  const auto rows = ItemRows(p.modules.Module(32));
  EXPECT_EQ(rows.at(7200).gNo, 271);
  EXPECT_TRUE(rows.at(7200).gName.isEmpty());
  EXPECT_EQ(rows.at(7199).gName, QStringLiteral("Group 270"));

  // What was left out is named in the run's warnings.
  ASSERT_EQ(p.windows.warnings.size(), 1u);
  const QString w = p.windows.warnings[0];
  for (const char* pattern : {R"(Branch 3 \(.+\): REF_NO = 7201 in .+SDET\d{4}\.DBF lies outside 1 \.\. 7200)",
                              R"(Branch 3 \(.+\): REF_NO = 0 in .+SDET\d{4}\.DBF lies outside 1 \.\. 7200)",
                              R"(Branch 1 \(.+\): MENU\.DBF has 7205 rows; only the first 7200 are read)",
                              R"(Branch 1 \(.+\): PAGES\.DBF has 272 rows; only the first 270 are read)",
                              R"(Branch 1 \(.+\): PAGE_NUM = 271 of item 7200 in MENU\.DBF lies outside 1 \.\. 270)"})
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption).match(w).hasMatch()) << pattern << "\n" << w.toStdString();
}

TEST(ItemSales, TheFirstBranchWithAMenuNamesTheItems) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  // Branch 1 loses its menu: the items come from branch 2 (the small menu), its groups from
  // branch 2's PAGES.DBF read over branch 1's.
  fs::remove(xb::ResolveInFolder(p.chain / "Branches" / "B001", "MENU.DBF"));
  ASSERT_LT(items.pages.at(2).size(), items.pages.at(1).size());
  ASSERT_LT(items.menus.at(2).size(), items.menus.at(1).size());
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  Collect(p, from, to, /*show=*/true);
  const auto expected = ExpectedItemTotals(ledger, items, ItemQuestion(from, to), std::nullopt);
  ExpectItemsMatch(
      p.modules.Module(32), expected, [&](int i) { return items.Item(2, i); },
      [&](int n) { return n < static_cast<int>(items.pages.at(2).size()) ? items.Group(2, n) : items.Group(1, n); });
  // Items sold beyond the small menu have no name.
  const auto rows = ItemRows(p.modules.Module(32));
  const int beyond = static_cast<int>(items.menus.at(2).size());
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first >= beyond && r.second.name.isEmpty(); }));
  ASSERT_EQ(p.windows.warnings.size(), 1u);
  EXPECT_TRUE(p.windows.warnings[0].contains(QRegularExpression(R"(Branch 1 \(.+\): .*MENU\.DBF)")))
      << p.windows.warnings[0].toStdString();
}

TEST(ItemSales, AMenuWithoutLiveRowsIsTheFirstMenuAndNamesNothing) {
  Program p(SmallChain(kChecksPerDay));
  const ItemLedger items(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  // Branch 1 keeps its MENU.DBF with every row deleted: the run's menu is that one, not branch 2's.
  {
    auto menu = xb::Table::Open(xb::ResolveInFolder(p.chain / "Branches" / "B001", "MENU.DBF"), xb::OpenMode::Shared);
    for (uint32_t rec = 1; rec <= menu->RecordCount(); ++rec) menu->MarkDeleted(rec);
    ASSERT_EQ(menu->LiveCount(), 0u);
  }
  ASSERT_FALSE(items.menus.at(2).empty());
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  Collect(p, from, to);
  const auto rows = ItemRows(p.modules.Module(32));
  ASSERT_FALSE(rows.empty());  // the sales still count
  for (const auto& [i, r] : rows) EXPECT_TRUE(r.name.isEmpty()) << "item " << i << " is named " << r.name.toStdString();
}

TEST(ItemSales, ExportsReadBack) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  const auto expected = ExpectedItemTotals(ledger, items, ItemQuestion(from, to), std::nullopt);
  double qty = 0, net = 0;
  for (const auto& [i, t] : expected) qty += t.qty, net += t.net;
  const int top = std::max_element(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
                    return a.second.qty < b.second.qty;
                  })->first;
  const std::string topName = items.Item(1, top).name, topGroup = items.Group(1, items.Item(1, top).group);

  for (uint8_t type : {kExportSpreadsheet, kExportPdf})
    p.modules.Module(32).DisplayReport(false, type, QDateTime(from, QTime()), QDateTime(to, QTime()), QStringLiteral("Items"));
  ExpectPdfTexts(p.MailFile(QStringLiteral("Items.pdf")), {"Item Sales", topName, topGroup + " total", "All items"});
  // The grand totals appear as numbers.
  ExpectXlsNumbers(p.MailFile(QStringLiteral("Items.xls")), {qty, net});
}

}  // namespace
}  // namespace orv::reports::test
