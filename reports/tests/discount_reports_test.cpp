// The three discount reports against the generator's ledger: for each case of the table (a
// period, a discount or coupon selection, changed branch tables) every row of branch discounts,
// discount types summary and branch detail discounts must equal what the ledger's rows say,
// and what a run could not read must be among its warnings. Each report is also exported to
// PDF and ".xls" and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>

#include "reports/filters/criteria.h"
#include "reports/tests/discount_ledger.h"
#include "reports/tests/report_harness.h"
#include "testsupport/readers.h"
#include "xbase/names.h"
#include "xbase/ntx.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace orv::reports::test {
namespace {

constexpr int kBranchDiscounts = 2048, kDetailDiscounts = 4096, kTypesSummary = 8192;

fs::path BranchFolder(const fs::path& chain, int est) {
  char name[8];
  std::snprintf(name, sizeof name, "B%03d", est);
  return xb::ResolveInFolder(chain / "Branches", name);
}

// Cell `field` of every row of `ds`.
struct Rows {
  data::MemDataset& ds;
  int count() { return ds.RecordCount(); }
  QVariant operator()(int row, const char* field) { return Cell(ds, row, QLatin1String(field)); }
};

std::string S(const QVariant& v) { return v.toString().toStdString(); }

// ---- the comparisons, one per report ----

// The rows of `m`, one per (branch, number, kind), equal `expected`: `read` makes a booking of
// a row, `same` compares two.
template <typename Booking, typename Read, typename Same>
void ExpectBookings(TdmReport& m, const char* numberField, const std::map<DiscountKey, Booking>& expected, Read read,
                    Same same) {
  Rows r{m.tblData};
  std::map<DiscountKey, Booking> seen;
  for (int i = 0; i < r.count(); ++i) {
    const DiscountKey key{r(i, "BranchID").toInt(), r(i, numberField).toInt(), r(i, "flag").toInt()};
    EXPECT_TRUE(seen.try_emplace(key, read(r, i)).second);
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (const auto& [key, e] : expected) {
    SCOPED_TRACE("branch " + std::to_string(std::get<0>(key)) + " number " + std::to_string(std::get<1>(key)) +
                 " kind " + std::to_string(std::get<2>(key)));
    ASSERT_EQ(seen.count(key), 1u);
    same(seen.at(key), e);
  }
}

void ExpectBranchDiscounts(TdmReport& m, const std::map<DiscountKey, DiscountBooking>& expected) {
  ExpectBookings(
      m, "Disc_No", expected,
      [](Rows& r, int i) {
        return DiscountBooking{S(r(i, "Disc_Name")), r(i, "Disc_Type").toInt(), r(i, "Disc_Trans").toInt(),
                               r(i, "Disc_Amt").toDouble(), r(i, "Disc_PCT").toDouble()};
      },
      [](const DiscountBooking& s, const DiscountBooking& e) {
        EXPECT_EQ(s.name, e.name.substr(0, 20));
        EXPECT_EQ(s.type, e.type);
        EXPECT_EQ(s.trans, e.trans);
        EXPECT_NEAR(s.amount, e.amount, 0.005);
        EXPECT_NEAR(s.pct, e.pct, 0.005);
      });
  // Ordered by company, branch and number.
  Rows r{m.tblData};
  for (int i = 1; i < r.count(); ++i)
    if (r(i, "BranchID") == r(i - 1, "BranchID")) EXPECT_GE(r(i, "Disc_No").toInt(), r(i - 1, "Disc_No").toInt());
}

void ExpectTypesSummary(TdmReport& m, const std::map<DiscountKey, SummaryBooking>& expected) {
  ExpectBookings(
      m, "DiscNo", expected,
      [](Rows& r, int i) {
        return SummaryBooking{S(r(i, "DiscountType")), r(i, "Price").toDouble(), r(i, "RawPrice").toDouble(),
                              S(r(i, "DiscountLabel"))};
      },
      [](const SummaryBooking& s, const SummaryBooking& e) {
        EXPECT_EQ(s.text, e.text);
        EXPECT_EQ(s.label, e.label);
        EXPECT_NEAR(s.net, e.net, 0.005);
        EXPECT_NEAR(s.gross, e.gross, 0.005);
      });
}

void ExpectLine(Rows& r, int i, const char* discountType, const DetailLine& e) {
  EXPECT_EQ(r(i, "ServerNo").toInt(), e.serverNo);
  EXPECT_NEAR(r(i, "Qty").toDouble(), e.qty, 0.0005);
  EXPECT_NEAR(r(i, "Price").toDouble(), e.price, 0.005);
  EXPECT_NEAR(r(i, "RawPrice").toDouble(), e.rawPrice, 0.005);
  EXPECT_EQ(S(r(i, "Item")), e.item);
  EXPECT_EQ(S(r(i, discountType)), e.discountType);
}

void ExpectDetailDiscounts(TdmReport& m, const std::map<OrderKey, DetailOrder>& expected) {
  Rows orders{m.tblData};
  ASSERT_EQ(orders.count(), static_cast<int>(expected.size()));
  for (int i = 0; i < orders.count(); ++i) {
    const OrderKey key{orders(i, "BranchID").toInt(), orders(i, "OrderNo").toInt()};
    SCOPED_TRACE("branch " + std::to_string(key.first) + " check " + std::to_string(key.second));
    ASSERT_EQ(expected.count(key), 1u);
    const DetailOrder& e = expected.at(key);
    EXPECT_EQ(orders(i, "SendDate").toDate(), e.sendDate);
    EXPECT_EQ(S(orders(i, "SendTime")), e.sendTime);
    ExpectLine(orders, i, "Discounttype", e.first);
  }
  // The lines, grouped by check in booking order.
  Rows lines{m.tblSubData};
  std::map<OrderKey, std::vector<int>> rowsOf;
  for (int i = 0; i < lines.count(); ++i)
    rowsOf[{lines(i, "BranchID").toInt(), lines(i, "OrderNo").toInt()}].push_back(i);
  EXPECT_EQ(rowsOf.size(), expected.size());
  for (const auto& [key, e] : expected) {
    SCOPED_TRACE("lines of branch " + std::to_string(key.first) + " check " + std::to_string(key.second));
    const std::vector<int>& got = rowsOf[key];
    ASSERT_EQ(got.size(), e.lines.size());
    for (size_t j = 0; j < got.size(); ++j) ExpectLine(lines, got[j], "DiscountType", e.lines[j]);
  }
}

// ---- the cases ----

// Changes the branch tables and the ledger's copy of them alike.
using Change = std::function<void(const fs::path& chain, DiscountLedger& d)>;

// Marks deleted the coupon items of a December coupon use of a paid check of branch 1, so that
// use keeps its coupon row without the items it covers.
void DropCouponItems(const fs::path& chain, DiscountLedger& d) {
  const int december = MonthIndex(2016, 12);
  std::set<int> paid;
  for (const DCheck& k : d.checks)
    if (k.est == 1 && k.month == december && k.payType != 0 && k.payType != 4 && k.payType != 5) paid.insert(k.billNo);
  for (const auto& [key, uses] : d.uses) {
    for (const DUse& u : uses) {
      if (u.est != 1 || u.month != december || u.discAmt == 0 || !paid.count(u.billNo)) continue;
      const auto covered = d.items.find(key);
      if (covered == d.items.end()) continue;
      const size_t dropped = std::erase_if(covered->second, [&](const DItem& i) {
        if (i.couRec != u.couRec) return false;
        xb::Table::Open(chain / i.file, xb::OpenMode::Shared)->MarkDeleted(static_cast<uint32_t>(i.recno));
        return true;
      });
      if (dropped > 0) return;
    }
  }
  FAIL() << "no coupon use with items on a paid check of branch 1";
}

void RemoveLists(const fs::path& chain, DiscountLedger& d) {
  for (const char* list : {"DISCOUNT.DBF", "COUPONS.DBF", "MENU.DBF"}) fs::remove(xb::ResolveInFolder(BranchFolder(chain, 2), list));
  d.discountNames.erase(2);
  d.coupons.erase(2);
  d.menu.erase(2);
}

// Branch 1: its percentage coupons get the percentage 0; its December coupon uses and branch
// 3's December sale lines are gone.
void ZeroPercentageAndMissingMonthTables(const fs::path& chain, DiscountLedger& d) {
  {
    auto t = xb::Table::Open(xb::ResolveInFolder(BranchFolder(chain, 1), "COUPONS.DBF"), xb::OpenMode::Shared);
    const int amount = t->FieldIndex("COU_AMT"), action = t->FieldIndex("COU_ACTION");
    for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
      if (xb::GetInteger(t->ReadRecord(r), t->fields()[action]).value_or(0) != 1) continue;
      xb::RecordBuffer b = t->RecordFor(r);
      b.SetNumber(amount, 0);
      t->Write(r, b);
    }
  }
  int zeroed = 0;
  for (auto& [n, c] : d.coupons[1])
    if (c.action == 1) c.amount = 0, ++zeroed;
  ASSERT_GT(zeroed, 0);
  fs::remove(xb::ResolveInFolder(BranchFolder(chain, 1), "DSC1216.DBF"));
  fs::remove(xb::ResolveInFolder(BranchFolder(chain, 3), "SDET1216.DBF"));
  const int december = MonthIndex(2016, 12);
  std::erase_if(d.uses, [&](const auto& e) { return std::get<0>(e.first) == 1 && std::get<1>(e.first) == december; });
  std::erase_if(d.lines, [&](const auto& e) { return std::get<0>(e.first) == 3 && std::get<1>(e.first) == december; });
}

// A warning some line of a report's warnings must match (report 0: every report).
struct Warning {
  int report;
  QString pattern;
};

struct Case {
  const char* name;
  DiscountQuestion q;
  std::vector<std::pair<QString, QString>> criteria;  // beyond the period
  Change change;
  std::vector<Warning> warnings;
  int checksPerDay = 12;
};

std::vector<Case> Cases() {
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  return {
      // Enough checks for a check with two rows of one coupon and a used coupon missing from
      // its list.
      {"whole period",
       {from, to},
       {},
       nullptr,
       {{kTypesSummary, QStringLiteral("^Branch \\d+ .*: coupon 199 is not in COUPONS\\.DBF; its uses are left out$")}},
       30},
      {"discounts 3 and 11, in this order",
       {from, to, false, std::nullopt, std::set<int>{3, 11}},
       {{kCritDiscount, "11,3"}},
       nullptr,
       {}},
      {"coupons 101 and 199 of revenue centres 1 and 4, open sessions",
       {QDate(2016, 12, 10), to, true, std::set<int>{1, 4}, std::nullopt, std::set<int>{101, 199}},
       {{kCritCoupon, "101,199"}, {kCritRevCenters, "1,4"}, {kCritOpenSessions, "True"}},
       nullptr,
       {}},
      {"a coupon row without its coupon items", {from, to}, {}, DropCouponItems, {}},
      {"branch lists missing",
       {from, to},
       {},
       RemoveLists,
       {{0, QStringLiteral("^Branch 2 .*DISCOUNT\\.DBF is missing")},
        {0, QStringLiteral("^Branch 2 .*COUPONS\\.DBF is missing")},
        {kDetailDiscounts, QStringLiteral("^Branch 2 .*MENU\\.DBF is missing")}}},
      {"a coupon of percentage 0 and month tables missing",
       {from, to},
       {},
       ZeroPercentageAndMissingMonthTables,
       {{0, QStringLiteral("^Branch 1 .*DSC1216\\.DBF is missing")},
        {0, QStringLiteral("^Branch 3 .*SDET1216\\.DBF is missing")},
        {kTypesSummary, QStringLiteral("^Branch 1 .*: coupon \\d+ has the percentage 0")}}},
  };
}

struct Outcome {
  std::map<DiscountKey, DiscountBooking> discounts;
  std::map<DiscountKey, SummaryBooking> summary;
  std::map<OrderKey, DetailOrder> details;
  int mergedCoupons = 0;
};

// Runs the three reports of `c` interactively (so the templates are prepared and the run's
// warnings recorded) and compares every row with the ledger's.
Outcome RunCase(const Case& c) {
  orv::chain::ChainOptions options = SmallChain(c.checksPerDay);
  Program p(options);
  const Ledger sales(p.chain);
  DiscountLedger d(p.chain);
  if (c.change) c.change(p.chain, d);
  const QString period = c.q.from.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
                         c.q.to.toString(QStringLiteral("dd/MM/yyyy"));
  std::vector<std::pair<QString, QString>> criteria{{kCritDate, period}};
  criteria.insert(criteria.end(), c.criteria.begin(), c.criteria.end());
  p.SetCriteria(criteria);
  const std::vector<DCheck> checks = CountedChecks(sales, d, c.q);
  Outcome o;
  o.discounts = ExpectedBranchDiscounts(checks, d, c.q);
  o.summary = ExpectedTypesSummary(checks, d, c.q);
  o.details = ExpectedDetailDiscounts(checks, d, c.q, &o.mergedCoupons);
  for (int key : {kBranchDiscounts, kTypesSummary, kDetailDiscounts}) {
    SCOPED_TRACE("report " + std::to_string(key));
    p.windows.warnings.clear();
    TdmReport& m = p.modules.Module(key);
    RunModule(p, m, c.q.from, c.q.to, RunOutput::Preview);
    EXPECT_TRUE(m.templateProblem().isEmpty()) << m.templateProblem().toStdString();
    if (key == kBranchDiscounts) ExpectBranchDiscounts(m, o.discounts);
    if (key == kTypesSummary) ExpectTypesSummary(m, o.summary);
    if (key == kDetailDiscounts) ExpectDetailDiscounts(m, o.details);
    const QStringList shown =
        p.windows.warnings.empty() ? QStringList() : p.windows.warnings.back().split(u'\n').mid(2);
    // Nothing else: the branch with an empty folder lacks its lists, the next one its folder,
    // the generator's branch 2 lacks one month's tables while its sessions of that month are
    // there, and the summary cannot tell the sales a coupon missing from its list covered.
    QStringList expectedWarnings{QStringLiteral("^Branch [56] "),
                                 QStringLiteral("^Branch 2 .*: the table .+ is missing although the session table shows "
                                                "sessions in \\d\\d/\\d{4}; that month was read as empty$")};
    if (key == kTypesSummary) expectedWarnings << QStringLiteral("^Branch \\d+ .*: coupon \\d+ is not in COUPONS\\.DBF; its uses are left out");
    for (const Warning& w : c.warnings) {
      if (w.report != 0 && w.report != key) continue;
      EXPECT_FALSE(shown.filter(QRegularExpression(w.pattern)).isEmpty()) << w.pattern.toStdString();
      expectedWarnings << w.pattern;
    }
    for (const QString& w : shown) {
      bool known = false;
      for (const QString& pattern : expectedWarnings) known = known || QRegularExpression(pattern).match(w).hasMatch();
      EXPECT_TRUE(known) << w.toStdString();
    }
  }
  return o;
}

TEST(DiscountReports, EveryRowMatchesTheLedger) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome o = RunCase(c);
    EXPECT_FALSE(o.discounts.empty());
    EXPECT_FALSE(o.details.empty());
    const std::string name = c.name;
    if (name == "whole period") {
      // The shapes the reports are about are in the data: number 3 as a check and as an item
      // discount, 9 missing from DISCOUNT.DBF, coupon 199 missing from COUPONS.DBF, a coupon
      // booked by the summary, a check whose only discount is a coupon, two rows of one coupon
      // merged into one line.
      EXPECT_TRUE(o.discounts.count({1, 3, 1}) && o.discounts.count({1, 3, 3}));
      std::set<std::string> nine, coupon199, summary199;
      for (const auto& [key, b] : o.discounts) {
        if (std::get<1>(key) == 9 && std::get<2>(key) != 2) nine.insert(b.name);
        if (std::get<1>(key) == 199 && std::get<2>(key) == 2) coupon199.insert(b.name);
      }
      for (const auto& [key, b] : o.summary)
        if (std::get<1>(key) == 199 && std::get<2>(key) == 2) summary199.insert(b.text);
      EXPECT_EQ(nine, std::set<std::string>{"N/D"});
      EXPECT_EQ(coupon199, std::set<std::string>{"N/D"});
      // The summary books only coupons of the list: 199 is a warning, not a row.
      EXPECT_TRUE(summary199.empty());
      EXPECT_GT(o.mergedCoupons, 0);
    }
    if (name.rfind("discounts 3", 0) == 0) {
      std::set<int> numbers;
      for (const auto& [key, b] : o.discounts)
        if (std::get<2>(key) != 2) numbers.insert(std::get<1>(key));
      EXPECT_EQ(numbers, (std::set<int>{3, 11}));
      // The lines a coupon covers carry no discount number, so with a selection a check's
      // coupon makes its order row: quantity 0, minus the check's discount.
      int couponOrders = 0;
      for (const auto& [key, order] : o.details)
        couponOrders += order.first.qty == 0 && order.first.rawPrice == 0 && order.first.price < 0 &&
                        order.first.item.starts_with("(");
      EXPECT_GT(couponOrders, 0);
    }
  }
}

// "1,234.56": the templates' "#,##0.00".
QString Money(double v) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2); }

bool HasNumberNear(const std::vector<testsupport::XlsCell>& cells, double v) {
  for (const testsupport::XlsCell& c : cells)
    if (c.kind == testsupport::XlsCell::Kind::Number && std::fabs(c.number - v) < 0.005) return true;
  return false;
}

// Each report exported as the mail engine does, read back by pdftotext and xlrd: titles, the
// ledger's grand totals, the discount names, and every detail line under its own check only.
TEST(DiscountReports, ExportsReadBack) {
  Program p(SmallChain(12));
  const Ledger sales(p.chain);
  const DiscountLedger d(p.chain);
  const DiscountQuestion q{QDate(2016, 11, 1), QDate(2017, 1, 31)};
  // A damaged menu index belongs to the branch: it is left as it is, and no figure reads it.
  const fs::path menuIndex = xb::ResolveInFolder(BranchFolder(p.chain, 1), "Menu.NTX");
  {
    std::ofstream(menuIndex) << "not an index";
  }
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  const std::vector<DCheck> checks = CountedChecks(sales, d, q);
  double discounts = 0, gross = 0, net = 0;
  for (const auto& [key, b] : ExpectedBranchDiscounts(checks, d, q)) discounts += b.amount;
  for (const auto& [key, b] : ExpectedTypesSummary(checks, d, q)) gross += b.gross, net += b.net;
  const auto orders = ExpectedDetailDiscounts(checks, d, q);
  int itemLines = 0;
  for (const auto& [key, o] : orders)
    for (const DetailLine& l : o.lines) itemLines += l.discountType.size() > 6 && l.discountType.ends_with("(item)");
  ASSERT_GT(itemLines, 0);

  struct Export {
    int key;
    QString title;
    std::vector<double> totals;
    QString someText;
  } exports[] = {
      {kBranchDiscounts, QStringLiteral("Branch Discounts"), {discounts}, QString::fromStdString(d.discountNames.at(1).begin()->second)},
      {kTypesSummary, QStringLiteral("Discount Types Summary"), {gross, net, gross - net}, QStringLiteral("(Check)")},
      {kDetailDiscounts, QStringLiteral("Branch Detail Discounts"), {}, QStringLiteral("(COUPON)")},
  };
  for (const Export& e : exports) {
    SCOPED_TRACE(e.title.toStdString());
    TdmReport& m = p.modules.Module(e.key);
    const QString name = QStringLiteral("Report%1").arg(e.key);
    const QDateTime from(q.from, QTime(0, 0)), to(q.to, QTime(23, 59));
    m.DisplayReport(false, kExportPdf, from, to, name);
    m.DisplayReport(false, kExportSpreadsheet, from, to, name);
    const QString pdf = testsupport::ReadPdfText(p.MailFile(name + QStringLiteral(".pdf")).toStdString());
    EXPECT_TRUE(pdf.contains(e.title));
    EXPECT_TRUE(pdf.contains(e.someText)) << e.someText.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Harbour Road")));
    for (double total : e.totals) EXPECT_TRUE(pdf.contains(Money(total))) << Money(total).toStdString();
    const auto cells = testsupport::ReadXls(p.MailFile(name + QStringLiteral(".xls")).toStdString());
    for (double total : e.totals) EXPECT_TRUE(HasNumberNear(cells, total)) << total;
    bool title = false;
    for (const testsupport::XlsCell& c : cells) title = title || c.text == e.title;
    EXPECT_TRUE(title);
    if (e.key == kDetailDiscounts) {
      // Linked on branch and check, each item-discount line prints once, under its check.
      EXPECT_EQ(pdf.count(QStringLiteral("(item)")), itemLines);
      int xlsItemLines = 0;
      for (const testsupport::XlsCell& c : cells) xlsItemLines += c.text.endsWith(QStringLiteral("(item)"));
      EXPECT_EQ(xlsItemLines, itemLines);
      EXPECT_TRUE(pdf.contains(QStringLiteral("%1 discounted checks").arg(orders.size())));
    }
  }
  EXPECT_EQ(testsupport::ReadFileBytes(menuIndex), "not an index");
  // The menu index was created beside MENU.DBF, on REF_NO, in every other branch with a menu.
  for (int est = 2; est <= 4; ++est) {
    SCOPED_TRACE(est);
    const fs::path folder = BranchFolder(p.chain, est);
    ASSERT_TRUE(xb::FileExistsInFolder(folder, "Menu.NTX"));
    auto menu = xb::Table::Open(xb::ResolveInFolder(folder, "MENU.DBF"), xb::OpenMode::ReadOnly);
    EXPECT_EQ(xb::NtxIndex::Check(xb::ResolveInFolder(folder, "Menu.NTX"), *menu, "REF_NO"), xb::NtxIndex::Freshness::Fresh);
  }
}

// With the order rows ranged by a view on the current check, tblSubData shows that check's
// lines and no other as tblData moves.
TEST(DiscountReports, DetailLinesFollowTheCurrentCheck) {
  Program p(SmallChain(12));
  p.SetCriteria({{kCritDate, "01/12/2016 - 31/12/2016"}});
  TdmReport& m = p.modules.Module(kDetailDiscounts);
  RunModule(p, m, QDate(2016, 12, 1), QDate(2016, 12, 31));
  std::map<OrderKey, int> lines;
  Rows all{m.tblSubData};
  for (int i = 0; i < all.count(); ++i) ++lines[{all(i, "BranchID").toInt(), all(i, "OrderNo").toInt()}];
  ASSERT_GT(m.tblData.RecordCount(), 1);
  m.tblSubData.SetMasterLink(&m.tblData, QStringLiteral("BranchID;OrderNo"));
  int seen = 0;
  for (m.tblData.First(); !m.tblData.Eof() && seen < 40; m.tblData.Next(), ++seen) {
    const OrderKey key{m.tblData.FieldByName(QStringLiteral("BranchID")).AsInteger(),
                       m.tblData.FieldByName(QStringLiteral("OrderNo")).AsInteger()};
    Rows shown{m.tblSubData};
    ASSERT_EQ(shown.count(), lines[key]);
    for (int i = 0; i < shown.count(); ++i) {
      EXPECT_EQ(shown(i, "BranchID").toInt(), key.first);
      EXPECT_EQ(shown(i, "OrderNo").toInt(), key.second);
    }
  }
  m.tblSubData.ClearMasterLink();
}

}  // namespace
}  // namespace orv::reports::test
