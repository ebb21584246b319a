// Refunds against the generator's ledger: one row per refunded line of a counted check, in the
// order branch, month, check, line; the order date and time from the line where its table has
// them, else the check's; item names read again at each change of company.
#include <gtest/gtest.h>

#include <cmath>

#include "reports/filters/criteria.h"
#include "reports/tests/item_ledger.h"
#include "reports/tests/sales_modules_oracle.h"
#include "testsupport/readers.h"

namespace orv::reports::test {
namespace {

struct RefundRow {
  int branch;
  QDate date;
  std::string time;
  int bill;
  double qty;
  int item;
  std::string name;
  double amount;
  int emp;
};

// The ledger's refunds of branches 1..6 in walk order. Names: the menu of the last branch that
// started a company run and had a menu.
std::vector<RefundRow> ExpectedRefunds(const Ledger& ledger, const ItemLedger& items, const std::filesystem::path& chain,
                                       const SalesQuestion& q, const std::optional<std::set<int>>& chosen) {
  std::map<int, int> company;
  for (const LedgerRows::Row& r : LedgerRows(chain, "branches").rows) company[Int(r, "EST_NO")] = Int(r, "CEN_NO");

  const std::vector<const LedgerCheck*> checks = CountedChecks(ledger, q);
  std::vector<RefundRow> out;
  int namesFrom = 0, previous = 0;
  for (const auto& [est, cen] : company) {
    if ((previous == 0 || cen != company.at(previous)) && items.menus.count(est)) namesFrom = est;
    previous = est;
    for (const LedgerCheck* k : checks) {
      if (k->estNo != est) continue;
      for (const LedgerLine& l : items.LinesOf(*k)) {
        if (!l.refund || (chosen && !chosen->count(l.refNo))) continue;
        const bool ordered = !l.file.empty() && l.ordDate.isValid();
        out.push_back({est, ordered ? l.ordDate : k->date, ordered ? l.ordTime : k->billTime, k->billNo, l.qty,
                       l.refNo, namesFrom ? items.Item(namesFrom, l.refNo).name : std::string(), l.qty * l.pricePaid, l.empNo});
      }
    }
  }
  return out;
}

void ExpectRefundsMatch(TdmReport& m, const std::vector<RefundRow>& expected) {
  data::MemDataset& d = m.tblSubData;
  ASSERT_EQ(d.RecordCount(), static_cast<int>(expected.size()));
  for (int r = 0; r < d.RecordCount(); ++r) {
    const RefundRow& e = expected[static_cast<size_t>(r)];
    SCOPED_TRACE("row " + std::to_string(r) + ", check " + std::to_string(e.bill));
    auto v = [&](const char* f) { return Cell(d, r, f); };
    EXPECT_EQ(v("BranchID").toInt(), e.branch);
    EXPECT_EQ(v("OrderDate").toDate(), e.date);
    EXPECT_EQ(v("OrderTime").toString().toStdString(), e.time.substr(0, 8));
    EXPECT_EQ(v("OrderNo").toInt(), e.bill);
    EXPECT_NEAR(v("Qty").toDouble(), e.qty, 1e-9);
    EXPECT_EQ(v("ItemNo").toInt(), e.item);
    EXPECT_EQ(v("ItemName").toString().toStdString(), e.name.substr(0, 25));
    EXPECT_NEAR(v("Amount").toDouble(), e.amount, 1e-9);
    EXPECT_EQ(v("OrderEmpNo").toInt(), e.emp);
  }
}

TEST(Refunds, MatchesTheLedger) {
  orv::chain::ChainOptions o = SmallChain(16);
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  // Two items that have refunded lines, for the item criterion.
  std::set<int> refunded;
  for (const auto& [key, lines] : items.lines)
    for (const LedgerLine& l : lines)
      if (l.refund && refunded.size() < 2) refunded.insert(l.refNo);
  ASSERT_EQ(refunded.size(), 2u);
  const QString two = QString::number(*refunded.begin()) + u',' + QString::number(*refunded.rbegin());

  struct Case {
    const char* what;
    std::vector<std::pair<QString, QString>> criteria;
    bool zero;
    std::optional<std::set<int>> items;
  };
  const std::vector<Case> cases = {
      {"all", {}, false, std::nullopt},
      {"zero checks and pay type 4", {{kCritZeroChecks, "True"}}, true, std::nullopt},
      {"two items", {{kCritItems, two}}, false, refunded},
      {"an empty items row lists every refund", {{kCritItems, ""}}, false, std::nullopt},
  };
  size_t all = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<QString, QString>> criteria = {{kCritDate, "01/11/2016 - 31/01/2017"}};
    criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
    p.SetCriteria(criteria);
    RunModule(p, p.modules.Module(1024), from, to);
    const auto expected = ExpectedRefunds(ledger, items, p.chain, ItemQuestion(from, to, false, c.zero), c.items);
    ExpectRefundsMatch(p.modules.Module(1024), expected);
    EXPECT_EQ(p.modules.Module(1024).tblData.RecordCount(), 6);
    if (!c.items && !c.zero && c.criteria.empty()) all = expected.size();
    if (c.zero) EXPECT_GT(expected.size(), all);
    if (c.items) EXPECT_LT(expected.size(), all);
    EXPECT_FALSE(expected.empty());
    // Both kinds of sale-line tables are met: with and without the order date.
    if (c.criteria.empty()) {
      int withDate = 0, checkDate = 0;
      for (const auto& [key, lines] : items.lines)
        for (const LedgerLine& l : lines) (l.ordDate.isValid() ? withDate : checkDate) += l.refund;
      EXPECT_GT(withDate, 0);
      EXPECT_GT(checkDate, 0);
    }
  }
}

// The flag counts when its first byte is T or Y in either case, as the logical getter reads it;
// any other byte (F, N, ?, a blank) leaves the line out.
TEST(Refunds, TheFlagIsReadFromItsFirstByte) {
  orv::chain::ChainOptions o = SmallChain(16);
  Program p(o);
  const Ledger ledger(p.chain);
  ItemLedger items(p.chain);
  const QDate from(2016, 11, 1), to(2016, 11, 30);
  const SalesQuestion q = ItemQuestion(from, to);
  struct FlagCase {
    char byte;
    bool refund;
  };
  const FlagCase flags[] = {{'T', true}, {'t', true}, {'Y', true}, {'y', true},
                            {'F', false}, {'f', false}, {'N', false}, {'?', false}, {' ', false}};
  // One line of a counted check per byte, each flipping what the ledger says.
  size_t next = 0;
  for (const LedgerCheck* k : CountedChecks(ledger, q)) {
    for (LedgerLine& l : items.lines[KeyOf(*k)]) {
      if (next == std::size(flags)) break;
      if (l.refund == flags[next].refund) continue;
      Poke(p.chain, l.file, l.recno, "REFUNDFLAG",
           [&](xb::RecordBuffer& b, int f, const xb::Codec&) { b.mutable_data()[b.fields()[f].offset] = flags[next].byte; });
      l.refund = flags[next].refund;
      ++next;
    }
  }
  ASSERT_EQ(next, std::size(flags));
  p.SetCriteria({{kCritDate, "01/11/2016 - 30/11/2016"}});
  RunModule(p, p.modules.Module(1024), from, to);
  ExpectRefundsMatch(p.modules.Module(1024), ExpectedRefunds(ledger, items, p.chain, q, std::nullopt));
}

TEST(Refunds, ExportsReadBack) {
  orv::chain::ChainOptions o = SmallChain(8);
  Program p(o);
  const Ledger ledger(p.chain);
  const ItemLedger items(p.chain);
  const QDate from(2016, 12, 1), to(2016, 12, 31);
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  const auto expected = ExpectedRefunds(ledger, items, p.chain, ItemQuestion(from, to), std::nullopt);
  ASSERT_FALSE(expected.empty());
  double amount = 0;
  for (const RefundRow& r : expected) amount += r.amount;
  for (uint8_t type : {kExportSpreadsheet, kExportPdf})
    p.modules.Module(1024).DisplayReport(false, type, QDateTime(from, QTime()), QDateTime(to, QTime()), QStringLiteral("Refunds"));
  ExpectPdfTexts(p.MailFile(QStringLiteral("Refunds.pdf")),
                 {"Refunds", "refunded lines", "All branches", std::to_string(expected.front().bill)});
  ExpectXlsNumbers(p.MailFile(QStringLiteral("Refunds.xls")), {amount});
}

}  // namespace
}  // namespace orv::reports::test
