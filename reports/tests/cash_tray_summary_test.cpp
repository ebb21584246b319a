// Cash tray summary against the ledger: the twenty pay-type slots, tips, card fees and cash
// back of the payments, and the drawer and login totals of the period's sessions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reports/filters/criteria.h"
#include "reports/tests/sales_modules_oracle.h"
#include "testsupport/temp_folder.h"
#include "xbase/names.h"
#include "xbase/ntx.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

constexpr int kKey = 4;

void ExpectMatches(Program& p, const std::map<int, ExpectedCashTray>& expected) {
  data::MemDataset& d = p.modules.Module(kKey).tblData;
  const std::map<int, int> rows = RowsByBranch(d);
  EXPECT_EQ(rows.size(), 6u);  // every live branch, also those without data
  for (const auto& [est, r] : rows) {
    SCOPED_TRACE("branch " + std::to_string(est));
    const int row = r;
    const auto it = expected.find(est);
    const ExpectedCashTray e = it == expected.end() ? ExpectedCashTray{} : it->second;
    auto money = [&](const char* field, int64_t cents) {
      EXPECT_NEAR(Cell(d, row, field).toDouble(), cents / 100.0, 0.005) << field;
    };
    money("TipAmt", e.tip);
    money("TipFees", e.fees);
    money("Cash_Back", e.cashBack);
    money("Cash_Decl", e.cashDecl);
    money("Non_Decl", e.nonDecl);
    money("Start_Cash", e.startCash);
    money("CASH_POUTS", e.pouts);
    money("CASH_PINS", e.pins);
    money("Money_Drop", e.moneyDrop);
    money("EMP_POUTS", e.empPouts);
    for (int slot = 1; slot <= 20; ++slot) {
      money(QStringLiteral("PMT%1").arg(slot).toLatin1().constData(), e.pmt[static_cast<size_t>(slot - 1)]);
      EXPECT_EQ(Cell(d, row, QStringLiteral("QTY%1").arg(slot).toLatin1().constData()).toInt(),
                e.qty[static_cast<size_t>(slot - 1)])
          << "slot " << slot;
    }
  }
}

struct Case {
  const char* what;
  QDate from, to;
  bool zeroChecks, openSessions;
};

TEST(CashTraySummary, MatchesTheLedger) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const Case cases[] = {
      // Two calendar years: the drawer and login tables of both, with one session range.
      {"across a year boundary", QDate(2016, 11, 15), QDate(2017, 1, 20), false, false},
      // Zero checks walked: their payments (none) and, for pay types 4 and 5, a count.
      {"zero checks", QDate(2016, 12, 1), QDate(2016, 12, 31), true, false},
      {"open sessions", QDate(2017, 1, 1), QDate(2017, 1, 31), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.SetCriteria({{kCritDate, "period"},
                   {kCritZeroChecks, c.zeroChecks ? "True" : "False"},
                   {kCritOpenSessions, c.openSessions ? "True" : "False"}});
    const QStringList warnings = RunModule(p, p.modules.Module(kKey), c.from, c.to, RunOutput::Preview);
    SalesQuestion q{c.from, c.to, c.openSessions, c.zeroChecks};
    const auto expected = ExpectedCashTraySummary(ledger, p.chain, q);
    ExpectMatches(p, expected);
    // The figures the rules are about are there: house-account and staff-meal checks counted
    // by their checks, split payments, drawers and logins.
    const ExpectedCashTray& b1 = expected.at(1);
    EXPECT_GT(b1.qty[3] + b1.qty[4], 0);
    EXPECT_GT(b1.qty[0], 0);
    EXPECT_GT(b1.tip, 0);
    EXPECT_NE(b1.startCash, 0);
    EXPECT_NE(b1.moneyDrop, 0);
    EXPECT_TRUE(warnings.filter(QStringLiteral("lies outside")).isEmpty()) << warnings.join(u'\n').toStdString();
  }
}

TEST(CashTraySummary, PaymentsOutsideTheSlotsAndMonthsWithoutPayments) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  // A payment of pay type 25: its tip, fee and cash back count, its amount lies in no slot.
  const LedgerRows payments(p.chain, "payments");
  const auto victim = std::find_if(payments.rows.begin(), payments.rows.end(), [](const auto& r) {
    return Int(r, "est_no") == 3 && Int(r, "PAY_TYPE") == 1 && r.at("file").find("1216") != std::string::npos;
  });
  ASSERT_NE(victim, payments.rows.end());
  Poke(p.chain, victim->at("file"), Int(*victim, "recno"), "PAY_TYPE",
       [](xb::RecordBuffer& b, int f, const xb::Codec&) { b.SetInteger(f, 25); });
  // Branch 1 loses its December payments: that month adds nothing, not even its checks of pay
  // types 4 and 5. Its index file is made on the first run and opened by the next.
  const std::filesystem::path b1 = p.chain / "Branches" / "B001";
  std::filesystem::remove(xb::ResolveInFolder(b1, "PMT1216.DBF"));
  EXPECT_FALSE(xb::FileExistsInFolder(b1, "PMT1116.NTX"));

  p.SetCriteria({{kCritDate, "period"}});
  const QStringList warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview);
  EXPECT_TRUE(xb::FileExistsInFolder(b1, "PMT1116.NTX"));

  Ledger changed = ledger;
  std::erase_if(changed.checks, [](const LedgerCheck& k) { return k.estNo == 1 && k.month == 12; });
  auto expected = ExpectedCashTraySummary(changed, p.chain, {from, to});
  // The oracle reads the payments from the ledger, which still says pay type 1.
  ExpectedCashTray& e3 = expected.at(3);
  e3.pmt[0] -= CentsOf(*victim, "BASE_AMT");
  --e3.qty[0];
  ExpectMatches(p, expected);
  EXPECT_EQ(warnings.filter(QStringLiteral("PAY_TYPE = 25")).size(), 1) << warnings.join(u'\n').toStdString();

  // A second run opens the index made by the first and gives the same rows.
  RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview);
  ExpectMatches(p, expected);
}

// The payment indexes in a branch folder belong to its point-of-sale system: one there is never
// rewritten, however little it fits its table, and the figures still come out right (they are
// read from the tables); a missing one is created.
TEST(CashTraySummary, IndexesAlreadyInABranchFolderAreLeftAsTheyAre) {
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  namespace fs = std::filesystem;
  const fs::path b1 = p.chain / "Branches" / "B001";
  auto table = [&](const char* name) { return xb::Table::Open(xb::ResolveInFolder(b1, name), xb::OpenMode::ReadOnly); };
  // November's on another key, December's another month's index, January's not an index at all.
  xb::NtxIndex::Build(*table("PMT1116.DBF"), "PAY_TYPE", b1 / "PMT1116.NTX");
  xb::NtxIndex::Build(*table("PMT1116.DBF"), "BILL_NO", b1 / "PMT1216.NTX");
  std::ofstream(b1 / "PMT0117.NTX", std::ios::binary) << "kept by the till";
  std::map<std::string, std::string> before;
  for (const char* name : {"PMT1116.NTX", "PMT1216.NTX", "PMT0117.NTX"}) before[name] = testsupport::ReadFileBytes(b1 / name);
  const fs::path b4 = p.chain / "Branches" / "B004";
  ASSERT_FALSE(xb::FileExistsInFolder(b4, "PMT1216.NTX"));

  p.SetCriteria({{kCritDate, "period"}});
  const QStringList warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview);
  ExpectMatches(p, ExpectedCashTraySummary(ledger, p.chain, {from, to}));
  for (const auto& [name, was] : before) EXPECT_EQ(testsupport::ReadFileBytes(b1 / name), was) << name << " was rewritten";
  // Nothing the report could not read: the indexes played no part in its figures.
  EXPECT_TRUE(warnings.filter(QStringLiteral(".NTX"), Qt::CaseInsensitive).isEmpty()) << warnings.join(u'\n').toStdString();
  ASSERT_TRUE(xb::FileExistsInFolder(b4, "PMT1216.NTX"));
  EXPECT_EQ(xb::NtxIndex::Check(xb::ResolveInFolder(b4, "PMT1216.NTX"), *xb::Table::Open(xb::ResolveInFolder(b4, "PMT1216.DBF"), xb::OpenMode::ReadOnly), "BILL_NO"),
            xb::NtxIndex::Freshness::Fresh);
}

TEST(CashTraySummary, AUserSeesOnlyTheRevenueCentresAllowed) {
  // A level allowing revenue centres 1 and 3: an interactive run counts only their checks and
  // payments; the drawer and login totals, which hold every centre's takings, only when the
  // level allows every centre the console knows. An export run (the mail engine) is not limited.
  Program p(SalesChain());
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 15), to(2017, 1, 20);
  const SalesQuestion all{from, to};
  SalesQuestion allowed{from, to};
  allowed.revCenters = std::set<int>{1, 3};
  auto known = [](std::vector<int> centres) {
    std::vector<store::TRevCenterMember> out;
    for (int rc : centres) out.push_back({QStringLiteral("RC %1").arg(rc), 1 << rc, rc});
    return out;
  };
  struct RightsCase {
    const char* what;
    store::AccessList rights;
    std::vector<int> knownCentres;
    bool interactive;
    const SalesQuestion* checks;  // the ledger's checks the slots count
    bool drawers;                 // drawer and login totals present
  };
  const RightsCase cases[] = {
      {"centres 1 and 3 of four", store::AccessList::Only({1, 3}), {1, 2, 3, 4}, true, &allowed, false},
      {"every known centre", store::AccessList::Only({1, 2, 3, 4}), {1, 2, 3, 4}, true, &all, true},
      {"centres 1 and 3, exported", store::AccessList::Only({1, 3}), {1, 2, 3, 4}, false, &all, true},
  };
  for (const RightsCase& c : cases) {
    SCOPED_TRACE(c.what);
    p.state.UserRevCenters = c.rights;
    p.state.VarrRevCenters = known(c.knownCentres);
    p.SetCriteria({{kCritDate, "period"}, {kCritZeroChecks, "False"}});
    QStringList warnings;
    if (c.interactive) {
      warnings = RunModule(p, p.modules.Module(kKey), from, to, RunOutput::Preview);
    } else {
      p.modules.Module(kKey).DisplayReport(false, kExportNothing, QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59)), {});
    }
    std::map<int, ExpectedCashTray> expected = ExpectedCashTraySummary(ledger, p.chain, *c.checks);
    if (!c.drawers)
      for (auto& [est, e] : expected)
        e.cashDecl = e.nonDecl = e.startCash = e.pouts = e.pins = e.moneyDrop = e.empPouts = 0;
    ExpectMatches(p, expected);
    EXPECT_EQ(warnings.filter(QStringLiteral("drawer and login totals are left out")).size(), c.drawers ? 0 : 1)
        << warnings.join(u'\n').toStdString();
  }
  // The restriction is visible in the figures: the ledger's centres 2 and 4 hold payments.
  const auto everything = ExpectedCashTraySummary(ledger, p.chain, all);
  const auto narrowed = ExpectedCashTraySummary(ledger, p.chain, allowed);
  EXPECT_GT(everything.at(1).qty[0], narrowed.at(1).qty[0]);
  EXPECT_GT(narrowed.at(1).qty[0], 0);
}

}  // namespace
}  // namespace orv::reports::test
