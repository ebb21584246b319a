// Branch sales against the generator's ledger: every branch row (checks, total, taxes, share)
// and every detail row must equal what the ledger's rows say for the period and options.
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <fstream>
#include <numeric>

#include "reports/filters/criteria.h"
#include "reports/tests/report_harness.h"
#include "xbase/names.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

orv::chain::ChainOptions Chain(int fromYear, int fromMonth, int toYear, int toMonth) {
  orv::chain::ChainOptions o = SmallChain(12);
  o.from = {fromYear, fromMonth};
  o.to = {toYear, toMonth};
  return o;
}

// Compares the run's branch rows with `expected`; returns the rows.
std::map<int, BranchRow> ExpectRowsEqual(Program& p, const std::map<int, ExpectedBranch>& expected) {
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

// Compares the run's branch rows with the ledger's answer; returns the rows.
std::map<int, BranchRow> ExpectRowsMatch(Program& p, const Ledger& ledger, const SalesQuestion& q) {
  return ExpectRowsEqual(p, ExpectedBranchSales(ledger, q));
}

TEST(BranchSales, PeriodAcrossAYearBoundary) {
  Program p(Chain(2016, 11, 2017, 2));
  const Ledger ledger(p.chain);
  p.SetCriteria({{kCritDate, "15/11/2016 - 10/02/2017"}, {kCritZeroChecks, "False"}});
  RunModule(p, p.BranchSales(), QDate(2016, 11, 15), QDate(2017, 2, 10));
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
    RunModule(p, p.BranchSales(), from, to);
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
    RunModule(p, p.BranchSales(), from, to);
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
  RunModule(p, p.BranchSales(), from, to);
  const auto filtered = ExpectRowsMatch(p, ledger, {from, to, false, false, std::set<int>{2, 4}});
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}});
  RunModule(p, p.BranchSales(), from, to);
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
  RunModule(p, p.BranchSales(), from, to);
  EXPECT_EQ(p.BranchSales().tblSubData.RecordCount(), 0);

  p.SetCriteria({{kCritDate, "01/11/2016 - 31/12/2016"}, {kCritDetails, "True"}});
  RunModule(p, p.BranchSales(), from, to);
  ExpectRowsMatch(p, ledger, {from, to});
  data::MemDataset& sub = p.BranchSales().tblSubData;
  std::map<int, std::set<int>> bills;  // branch -> check numbers
  std::map<std::pair<int, int>, const LedgerCheck*> byBill;
  for (const LedgerCheck& k : ledger.checks) byBill[{k.estNo, k.billNo}] = &k;
  int checked = 0, withPhone = 0;
  for (int row = 0; row < sub.RecordCount(); ++row) {
    const int branch = Cell(sub, row, "BranchID").toInt();
    const int bill = Cell(sub, row, "BillNo").toInt();
    EXPECT_TRUE(bills[branch].insert(bill).second) << "check " << bill << " twice";
    const LedgerCheck* k = byBill.at({branch, bill});
    EXPECT_NEAR(Cell(sub, row, "OrdTotal").toDouble(), k->total / 100.0, 0.005);
    EXPECT_NEAR(Cell(sub, row, "OrdTaxes").toDouble(), k->taxes / 100.0, 0.005);
    EXPECT_EQ(Cell(sub, row, "SaleDate").toDate(), k->date);
    EXPECT_EQ(Cell(sub, row, "Phone").toString().toStdString(), k->phone);
    EXPECT_EQ(Cell(sub, row, "CustName").toString().toStdString(), k->note);
    EXPECT_EQ(Cell(sub, row, "SendTime").toString().toStdString(), k->sendTime);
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
  RunModule(p, p.BranchSales(), from, to);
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
  RunModule(p, p.BranchSales(), from, to);
  const auto before = ExpectRowsMatch(p, ledger, {from, to});

  // Swap the spellings: branch 1 loses its trailing separator, branch 2 gains one, branch 3
  // gets blanks around and forward slashes. Branch 4's folder is blanked out: it names no
  // folder (not the headquarters folder) and reports nothing.
  SetEstDir(p.chain, 1, R"(.\Branches\B001)");
  SetEstDir(p.chain, 2, R"(.\Branches\B002\)");
  SetEstDir(p.chain, 3, "  ./Branches/B003/");
  SetEstDir(p.chain, 4, "");
  RunModule(p, p.BranchSales(), from, to);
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

// Writes `text` right-aligned over `field` of record `recno` of `table`, as a damaged disk or a
// foreign writer leaves it (no check of the text); returns the bytes it replaced.
std::string OverwriteField(const std::filesystem::path& table, uint32_t recno, const std::string& field,
                           const std::string& text) {
  uint64_t at = 0;
  size_t length = 0;
  {
    auto t = xb::Table::Open(table, xb::OpenMode::ReadOnly);
    const int i = t->FieldIndex(field);
    EXPECT_GE(i, 0) << field;
    const xb::FieldDef& f = t->fields()[static_cast<size_t>(i)];
    at = static_cast<uint64_t>(t->headerLength()) + uint64_t{recno - 1} * static_cast<uint64_t>(t->recordLength()) +
         static_cast<uint64_t>(f.offset);
    length = static_cast<size_t>(f.length);
  }
  EXPECT_LE(text.size(), length) << text;
  std::fstream io(table, std::ios::in | std::ios::out | std::ios::binary);
  std::string old(length, ' ');
  io.seekg(static_cast<std::streamoff>(at));
  io.read(old.data(), static_cast<std::streamsize>(length));
  const std::string bytes = std::string(length - std::min(length, text.size()), ' ') + text;
  io.seekp(static_cast<std::streamoff>(at));
  io.write(bytes.data(), static_cast<std::streamsize>(length));
  EXPECT_TRUE(io.good());
  return old;
}

TEST(BranchSales, DamagedNumbersAndDatesLeaveTheirRowOutWithAWarning) {
  Program p(Chain(2016, 11, 2017, 1));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 15), to(2017, 1, 20);
  const SalesQuestion asked{from, to};
  const std::map<int, ExpectedBranch> intact = ExpectedBranchSales(ledger, asked);

  // Branch 1's sessions of the period by number, and a counted check of a session in between.
  std::vector<const LedgerSession*> periodSessions;
  for (const LedgerSession& s : ledger.sessions)
    if (s.estNo == 1 && s.start >= from && s.start <= to) periodSessions.push_back(&s);
  std::sort(periodSessions.begin(), periodSessions.end(),
            [](const LedgerSession* a, const LedgerSession* b) { return a->sessionNo < b->sessionNo; });
  ASSERT_GT(periodSessions.size(), 4u);
  const LedgerSession& firstSession = *periodSessions.front();
  const LedgerSession& middleSession = *periodSessions[periodSessions.size() / 2];
  const LedgerSession& lastSession = *periodSessions.back();
  const LedgerCheck* check = nullptr;
  for (const LedgerCheck& k : ledger.checks)
    if (k.estNo == 1 && k.sessionNo == middleSession.sessionNo && k.total != 0 && intact.at(1).bills.count(k.billNo)) {
      check = &k;
      break;
    }
  ASSERT_TRUE(check);

  enum class Target { Check, Session, MissingTable };
  struct Damage {
    const char* what;
    Target target;
    const LedgerSession* session;  // Session: the row damaged
    const char* field;
    std::string text;
  };
  const std::vector<Damage> cases = {
      {"TOTAL not a number", Target::Check, nullptr, "TOTAL", "abc.de"},
      {"TOTAL too large for its width", Target::Check, nullptr, "TOTAL", "**********"},
      {"SESSION_NO with letters", Target::Check, nullptr, "SESSION_NO", "xx12"},
      {"TAXES with two points (read, not tested)", Target::Check, nullptr, "TAXES", "1.2.3"},
      {"DATE of the check impossible", Target::Check, nullptr, "DATE", "20171345"},
      {"BILL_NO with a sign inside", Target::Check, nullptr, "BILL_NO", "12-4"},
      {"DATE_START of the first session impossible", Target::Session, &firstSession, "DATE_START", "20171345"},
      {"SESSION_NO of the last session with letters", Target::Session, &lastSession, "SESSION_NO", "xx12"},
      {"DATE_END of a session in between impossible", Target::Session, &middleSession, "DATE_END", "20170230"},
      {"year session table missing", Target::MissingTable, &firstSession, "", ""},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    const LedgerSession* session = c.target == Target::Check ? nullptr : c.session;
    const std::filesystem::path file = p.chain / (session ? session->file : check->file);
    const uint32_t recno = session ? session->recno : check->recno;
    std::string old;
    const std::filesystem::path moved = file.string() + ".away";
    if (c.target == Target::MissingTable) std::filesystem::rename(file, moved);
    else old = OverwriteField(file, recno, c.field, c.text);

    p.windows.warnings.clear();
    p.SetCriteria({{kCritDate, "15/11/2016 - 20/01/2017"}});
    RunModule(p, p.BranchSales(), from, to, RunOutput::Preview);

    // The ledger less what the damage takes: the check, or the session row (the range then
    // ends at its neighbour when the row was the first or last; the table's every session
    // when it is missing).
    std::map<int, ExpectedBranch> expected;
    if (c.target == Target::Check) {
      expected = intact;
      ExpectedBranch& e = expected.at(1);
      --e.trans;
      e.total -= check->total;
      e.taxes -= check->taxes;
    } else {
      SalesQuestion q = asked;
      const bool whole = c.target == Target::MissingTable;
      q.hidden = [&](const LedgerSession& s) {
        return s.estNo == 1 && s.file == session->file && (whole || s.recno == session->recno);
      };
      expected = ExpectedBranchSales(ledger, q);
    }
    ExpectRowsEqual(p, expected);

    const QString name = QRegularExpression::escape(file.filename().string().c_str());
    const QString why =
        c.target == Target::MissingTable
            ? QStringLiteral("the table .*%1 is missing; it was read as empty").arg(name)
            : QStringLiteral("record %1 of .*%2: %3 holds \"%4\", which is not %5; the row was left out")
                  .arg(recno)
                  .arg(name, QString::fromLatin1(c.field), QRegularExpression::escape(QString::fromStdString(c.text)),
                       std::string(c.field).rfind("DATE", 0) == 0 ? QStringLiteral("a date")
                                                                  : QStringLiteral("a number the field can hold"));
    // The warning box after the preview: its title, then a line per warning.
    ASSERT_EQ(p.windows.warnings.size(), 1u);
    const QStringList warnings = p.windows.warnings[0].split(u'\n');
    const QRegularExpression expectedWarning(QStringLiteral("^Branch 1 \\(.*\\): %1$").arg(why),
                                             QRegularExpression::CaseInsensitiveOption);
    EXPECT_EQ(warnings.filter(expectedWarning).size(), 1) << warnings.join('\n').toStdString();
    // Nothing else of branch 1 is reported (branches 5 and 6 report their folders).
    EXPECT_EQ(warnings.filter(QRegularExpression(QStringLiteral("^Branch 1 \\("))).size(), 1)
        << warnings.join('\n').toStdString();

    if (c.target == Target::MissingTable) std::filesystem::rename(moved, file);
    else OverwriteField(file, recno, c.field, old);
  }
}

}  // namespace
}  // namespace orv::reports::test
