// The collection frame against the generator's ledger: walks of several periods and single days
// with their own session rules, yearly and list tables, detail tables read in step (through
// their BILL_NO index or grouped once), progress in parts, and the base module's hooks around
// a collection (cleanup, after-scroll, detail link).
#include <gtest/gtest.h>

#include <cstring>

#include "xbase/error.h"

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <tuple>
#include <map>
#include <stdexcept>
#include <vector>

#include "data/xb_date.h"
#include "reporting/report_template.h"
#include "reports/core/collection_frame.h"
#include "reports/filters/criteria.h"
#include "reports/core/detail_table.h"
#include "reports/core/run_warnings.h"
#include "reports/tests/report_harness.h"
#include "testsupport/temp_folder.h"
#include "xbase/names.h"
#include "xbase/ntx.h"
#include "xbase/query.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

// Checks a day in the chain most tests here read.
constexpr int kChecksPerDay = 10;

namespace fs = std::filesystem;

// Live record numbers of each BILL_NO, by a full scan.
std::map<int64_t, std::vector<uint32_t>> FullScan(const fs::path& table) {
  auto t = xb::Table::Open(table, xb::OpenMode::ReadOnly);
  xb::Query all(*t, "");
  std::map<int64_t, std::vector<uint32_t>> out;
  for (all.First(); !all.Eof(); all.Next()) out[all.GetInt32("BILL_NO").value_or(0)].push_back(all.RecNo());
  return out;
}

// Builds `index` from a copy of `table` with every BILL_NO raised by `shift` and `extraRows`
// copies of its first row appended, then dates it after the table: an index that passes every
// freshness test and still points at the wrong rows.
// Adds `shift` to BILL_NO of the rows `first` .. `last` of `t`.
void ShiftBillNo(xb::Table& t, uint32_t first, uint32_t last, int shift) {
  const int bill = t.FieldIndex("BILL_NO");
  const auto& field = t.fields()[static_cast<size_t>(bill)];
  for (uint32_t r = first; r <= last; ++r) {
    xb::RecordBuffer rec(&t.fields(), t.ReadRecord(r), t.recordLength());
    rec.SetNumber(bill, xb::GetNumber(rec.data(), field).value_or(0) + shift);
    t.Write(r, rec);
  }
}

// Builds `index` from a copy of `table` changed by `alter`, then dates it after the table, so
// it passes every freshness test while pointing at the wrong rows.
void BuildFromAlteredCopy(const fs::path& table, const fs::path& index, const std::function<void(xb::Table&)>& alter) {
  const fs::path copy = table.parent_path() / "ALTERED.DBF";
  fs::remove(copy);
  fs::copy_file(table, copy);
  {
    auto t = xb::Table::Open(copy, xb::OpenMode::Shared);
    alter(*t);
    xb::NtxIndex::Build(*t, "BILL_NO", index);
  }
  fs::remove(copy);
  fs::last_write_time(index, fs::last_write_time(table) + std::chrono::hours(1));
}

std::string BaseName(const std::string& file) { return file.substr(file.rfind('/') + 1); }

// The chain's file of `kind` ("REVCENT", "PMT", ...) of branch `est` named `name`
// ("" for a branch list).
fs::path ChainFile(const Program& p, const std::string& kind, int est, const std::string& name = {}) {
  const Csv files(p.chain / "ledger" / "files.csv");
  for (const auto& r : files.rows())
    if (r[files.Col("kind")] == kind && std::stoi(r[files.Col("est_no")]) == est &&
        (name.empty() || QString::fromStdString(BaseName(r[files.Col("file")])).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0))
      return p.chain / r[files.Col("file")];
  throw std::runtime_error("no " + kind + " file " + name + " of branch " + std::to_string(est));
}

// A table whose header is cut short: it exists, and the engine cannot open it.
void Damage(const fs::path& table) { fs::resize_file(table, 20); }

// The ledger's session range of `est` for the sessions that opened in from .. to.
SessionRange LedgerRange(const Ledger& ledger, int est, QDate from, QDate to, bool openKept) {
  const LedgerSession *lo = nullptr, *hi = nullptr;
  for (const LedgerSession& s : ledger.sessions) {
    if (s.estNo != est || s.start < from || s.start > to) continue;
    if (!lo || s.sessionNo < lo->sessionNo) lo = &s;
    if (!hi || s.sessionNo > hi->sessionNo) hi = &s;
  }
  if (!lo) return {};
  return SessionRange{true, lo->sessionNo, hi->sessionNo - (hi->open && !openKept ? 1 : 0), {}};
}

// The months of from .. to whose sales table branch `est` has, as the frame visits them.
std::vector<std::pair<int, int>> LedgerMonths(const Program& p, int est, QDate from, QDate to) {
  std::set<std::pair<int, int>> present;
  const Csv files(p.chain / "ledger" / "files.csv");
  for (const auto& r : files.rows())
    if (r[files.Col("kind")] == "SLS" && std::stoi(r[files.Col("est_no")]) == est) {
      const std::string base = BaseName(r[files.Col("file")]);
      present.emplace(2000 + std::stoi(base.substr(5, 2)), std::stoi(base.substr(3, 2)));
    }
  std::vector<std::pair<int, int>> out;
  for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1))
    if (present.count({m.year(), m.month()})) out.emplace_back(m.year(), m.month());
  return out;
}

// A module whose collection a test states (frame parameters, walks, what it does per row) and
// which records what the frame showed it.
class FrameProbe : public TdmReport, private FrameModule {
 public:
  explicit FrameProbe(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNCashTraySummary)) {}

  FrameParameters params;
  std::function<std::vector<Walk>(const ReportPeriods&)> walks = [](const ReportPeriods& p) {
    return std::vector<Walk>{Walk::Over(p.first)};
  };
  std::function<void(const RowView&, MonthTables&)> onCheck;
  std::function<void(const RowView&, int, const BranchWalk&)> onYearRow;
  std::function<void(const Branch&)> onBranch;
  std::function<void()> onScroll;

  struct WalkSeen {
    SessionRange sessions;
    std::vector<std::pair<int, int>> months;
    int checks = 0;
  };
  std::map<std::pair<int, int>, WalkSeen> seen;  // (EST_NO, walk index)
  std::optional<ReportPeriods> periods;
  QStringList warnings;
  int released = 0;

  // A run without output over from .. to.
  void Collect(Program& p, QDate from, QDate to) {
    seen.clear();
    RunModule(p, *this, from, to);
  }

 protected:
  void CollectDataExecute(const CollectionRun& run) override {
    periods = run.periods;
    struct Keep {  // the warnings also when the collection fails
      FrameProbe* self;
      const RunWarnings& w;
      ~Keep() { self->warnings = w.messages(); }
    } keep{this, run.warnings};
    CollectionFrame frame(ctx_, options(), run.warnings, params);
    frame.Run(*this, walks(run.periods));
  }
  void ReleaseCollection() noexcept override { ++released; }
  void tblDataAfterScroll() override {
    if (onScroll) onScroll();
  }

 private:
  void BranchStarted(const Branch& b) override {
    if (onBranch) onBranch(b);
  }
  void WalkStarted(const BranchWalk& w) override { seen[{w.branch.EST_NO, w.index}].sessions = w.sessions; }
  void MonthStarted(MonthTables& m) override { seen[{m.branch.EST_NO, m.walk.index}].months.emplace_back(m.year, m.month); }
  void CheckRead(const RowView& check, MonthTables& m) override {
    ++seen[{m.branch.EST_NO, m.walk.index}].checks;
    if (onCheck) onCheck(check, m);
  }
  void YearRowRead(const RowView& row, int table, const BranchWalk& w) override {
    if (onYearRow) onYearRow(row, table, w);
  }
  void BranchFinished(const Branch& b) override {
    AppendBranchRow(b.CEN_NO, b.EST_NO, b.EST_NAME);
    tblData.Post();
  }
};

void ExpectSessions(const SessionRange& got, const SessionRange& want) {
  EXPECT_EQ(got.found, want.found);
  if (!want.found) return;
  EXPECT_EQ(got.first, want.first);
  EXPECT_EQ(got.last, want.last);
}

TEST(CollectionFrame, WalksTwoPeriodsEachWithItsOwnOpenSessionRule) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  FrameProbe probe(p.ctx);
  p.SetCriteria({});  // open sessions not asked for
  const QDate from(2016, 11, 15), to(2017, 1, 31), from2(2016, 12, 1), to2(2016, 12, 31);
  probe.walks = [](const ReportPeriods& r) {
    return std::vector<Walk>{Walk::Over(r.first), Walk{r.first, SessionRule::Period, OpenSessions::Kept},
                             Walk::Over(*r.second)};
  };
  probe.DisplayReport(false, kExportNothing, QDateTime(from, QTime()), QDateTime(to, QTime()), QDateTime(from2, QTime()),
                      QDateTime(to2, QTime()), {});
  ASSERT_TRUE(probe.periods && probe.periods->second);
  EXPECT_EQ(probe.periods->first, (RunPeriod{data::ToXbDate(from), data::ToXbDate(to)}));
  EXPECT_EQ(*probe.periods->second, (RunPeriod{data::ToXbDate(from2), data::ToXbDate(to2)}));

  struct Question {
    QDate from, to;
    bool openKept;
  };
  const std::vector<Question> questions = {{from, to, false}, {from, to, true}, {from2, to2, false}};
  int openRuleMattered = 0;
  for (int est = 1; est <= 4; ++est)
    for (size_t w = 0; w < questions.size(); ++w) {
      SCOPED_TRACE("branch " + std::to_string(est) + ", walk " + std::to_string(w));
      const Question& q = questions[w];
      const FrameProbe::WalkSeen& s = probe.seen[{est, static_cast<int>(w)}];
      ExpectSessions(s.sessions, LedgerRange(ledger, est, q.from, q.to, q.openKept));
      EXPECT_EQ(s.months, LedgerMonths(p, est, q.from, q.to));
      const auto expected = ExpectedBranchSales(ledger, {q.from, q.to, q.openKept});
      EXPECT_EQ(s.checks, expected.count(est) ? expected.at(est).trans : 0);
      if (w == 1 && s.sessions.last != probe.seen[{est, 0}].sessions.last) ++openRuleMattered;
    }
  EXPECT_GT(openRuleMattered, 0) << "the chain has no open last session: the rule went untested";
}

TEST(CollectionFrame, FiveSingleDaysInFivePartsPerBranch) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  FrameProbe probe(p.ctx);
  p.SetCriteria({});
  const QDate d(2017, 1, 16);
  const std::vector<QDate> days = {d, d.addDays(-1), d.addDays(-7), d.addDays(-35), d.addDays(-364)};
  probe.params.progressParts = ProgressParts::PerWalk;
  probe.walks = [&](const ReportPeriods& r) {
    std::vector<Walk> out;
    for (const QDate& day : days) out.push_back(Walk::Day(data::ToXbDate(day)));
    EXPECT_EQ(out[0].period.start, r.first.start);
    return out;
  };
  probe.Collect(p, d, d);

  int daysWithChecks = 0;
  for (int est = 1; est <= 4; ++est)
    for (size_t i = 0; i < days.size(); ++i) {
      SCOPED_TRACE("branch " + std::to_string(est) + ", " + days[i].toString(Qt::ISODate).toStdString());
      const FrameProbe::WalkSeen& s = probe.seen[{est, static_cast<int>(i)}];
      const SessionRange want = LedgerRange(ledger, est, days[i], days[i], false);
      ExpectSessions(s.sessions, want);
      const auto expected = ExpectedBranchSales(ledger, {days[i], days[i]});
      EXPECT_EQ(s.checks, expected.count(est) ? expected.at(est).trans : 0);
      const std::vector<std::pair<int, int>> months =
          want.empty() ? std::vector<std::pair<int, int>>{} : LedgerMonths(p, est, days[i], days[i]);
      EXPECT_EQ(s.months, months);
      if (s.checks > 0) ++daysWithChecks;
    }
  EXPECT_GE(daysWithChecks, 12);  // the four days inside the chain, for each branch with data
  EXPECT_EQ((probe.seen[{1, 4}].checks), 0);  // a year before the chain: nothing
  // Six live branch rows, five parts each, all done.
  EXPECT_EQ(p.progress.all().total(), 30);
  EXPECT_EQ(p.progress.all().complete(), 30);
}

TEST(CollectionFrame, YearTablesOfEveryYearOfTheWalkInItsSessionRange) {
  Program p(SmallChain(kChecksPerDay));
  const Ledger ledger(p.chain);
  const QDate from(2016, 11, 15), to(2017, 1, 31);
  // Branch 2 has lost its 2017 drawer table: a warning, and its 2016 rows still count.
  const fs::path lost = ChainFile(p, "DRAW", 2, "DRAW17.DBF");
  fs::remove(lost);

  FrameProbe probe(p.ctx);
  p.SetCriteria({});
  FieldList draw, login;
  const NumberField cashDecl = draw.Number("CASH_DECL");
  const NumberField moneyDrop = login.Number("MONEY_DROP");
  probe.params.yearTables = {{"DRAW", "SESSION_NO", draw}, {"LOGIN", "IN_SESS", login}};
  std::map<int, int64_t> drawCents, loginCents;
  probe.onYearRow = [&](const RowView& row, int table, const BranchWalk& w) {
    if (table == 0) drawCents[w.branch.EST_NO] += std::llround(row[cashDecl] * 100);
    else loginCents[w.branch.EST_NO] += std::llround(row[moneyDrop] * 100);
  };
  probe.Collect(p, from, to);

  auto expected = [&](const char* csv, const char* sessionField, const char* field) {
    const Csv rows(p.chain / "ledger" / csv);
    std::map<int, int64_t> out;
    std::set<std::string> years;
    for (const auto& r : rows.rows()) {
      const int est = std::stoi(r[rows.Col("est_no")]);
      if (r[rows.Col("deleted")] == "1" || est > 4) continue;
      if (p.chain / r[rows.Col("file")] == lost) continue;
      const SessionRange range = LedgerRange(ledger, est, from, to, false);
      const int session = std::stoi(r[rows.Col(sessionField)]);
      if (session < range.first || session > range.last) continue;
      out[est] += Cents(r[rows.Col(field)]);
      years.insert(BaseName(r[rows.Col("file")]).substr(std::string(csv) == "drawers.csv" ? 4 : 5, 2));
    }
    EXPECT_EQ(years, (std::set<std::string>{"16", "17"})) << csv;  // both years hold rows of the range
    return out;
  };
  EXPECT_EQ(drawCents, expected("drawers.csv", "SESSION_NO", "CASH_DECL"));
  EXPECT_EQ(loginCents, expected("logins.csv", "IN_SESS", "MONEY_DROP"));
  ASSERT_EQ(probe.warnings.filter(QStringLiteral("DRAW17.DBF")).size(), 1) << probe.warnings.join('\n').toStdString();
  EXPECT_TRUE(probe.warnings.filter(QStringLiteral("DRAW17.DBF"))[0].startsWith(QStringLiteral("Branch 2 (")));
}

TEST(CollectionFrame, BranchListsReadOncePerBranchAndEmptyWhenMissingOrUnreadable) {
  Program p(SmallChain(kChecksPerDay));
  fs::remove(ChainFile(p, "REVCENT", 2));
  Damage(ChainFile(p, "REVCENT", 3));

  FrameProbe probe(p.ctx);
  p.SetCriteria({});
  FieldList fields;
  const IntField number = fields.Int("REV_CENTER");
  const TextField name = fields.Text("RC_NAME");
  probe.params.listTables = {{"REVCENT.DBF", fields}};
  std::map<int, std::vector<std::pair<int, std::string>>> lists;
  probe.onBranch = [&](const Branch& b) {
    auto& out = lists[b.EST_NO];
    for (int i = 0; i < b.List(0).size(); ++i)
      out.emplace_back(b.List(0).Row(i)[number], b.List(0).Row(i)[name].toStdString());
  };
  probe.Collect(p, QDate(2016, 12, 1), QDate(2016, 12, 31));

  const Csv ledgerRows(p.chain / "ledger" / "revenue_centres.csv");
  std::map<int, std::vector<std::pair<int, std::string>>> expected;
  for (const auto& r : ledgerRows.rows()) {
    const int est = std::stoi(r[ledgerRows.Col("est_no")]);
    if (r[ledgerRows.Col("deleted")] == "1" || est == 2 || est == 3) continue;
    expected[est].emplace_back(std::stoi(r[ledgerRows.Col("REV_CENTER")]), r[ledgerRows.Col("RC_NAME")]);
  }
  ASSERT_FALSE(expected[1].empty());
  for (int est : {1, 2, 3, 4}) EXPECT_EQ(lists[est], expected[est]) << "branch " << est;
  // The branch after a missing or unreadable list never sees the previous branch's.
  EXPECT_TRUE(lists[2].empty());
  EXPECT_TRUE(lists[3].empty());
  const auto caseless = QRegularExpression::CaseInsensitiveOption;
  EXPECT_EQ(probe.warnings.filter(QRegularExpression(QStringLiteral("^Branch 2 \\(.*REVCENT\\.DBF is missing"), caseless)).size(), 1)
      << probe.warnings.join('\n').toStdString();
  EXPECT_EQ(probe.warnings.filter(QRegularExpression(QStringLiteral("^Branch 3 \\(.*REVCENT\\.DBF cannot be read"), caseless)).size(), 1);
}

// A detail table answers from its one read of the table, whatever index lies beside it: a
// missing index is created (and reads back right), one already there belongs to the branch's
// point-of-sale system and stays byte for byte as it was, however it disagrees with the table.
TEST(DetailTable, AnswersFromItsOwnReadAndNeverReplacesAnIndex) {
  orv::chain::ChainOptions o = SmallChain(20);
  o.from = o.to = {2016, 11};
  Program p(o);
  // A payments table holding rows marked deleted (a check rung up again), which must stay out.
  const Csv files(p.chain / "ledger" / "files.csv");
  fs::path table;
  for (const auto& r : files.rows())
    if (r[files.Col("kind")] == "PMT" && r[files.Col("records")] != r[files.Col("live")])
      table = p.chain / r[files.Col("file")];
  ASSERT_FALSE(table.empty());
  const fs::path index = fs::path(table).replace_extension(".NTX");
  const auto expected = FullScan(table);
  ASSERT_GT(expected.size(), 100u);
  FieldList fields;
  const NumberField base = fields.Number("BASE_AMT");
  using Found = DetailTable::IndexFound;

  struct IndexCase {
    const char* what;
    std::function<void(const fs::path& table, const fs::path& index)> prepare;
    bool grouped;
    Found found;
  };
  const std::vector<IndexCase> cases = {
      {"missing: created", [](const fs::path&, const fs::path& i) { fs::remove(i); }, false, Found::Created},
      {"fresh: left", [](const fs::path&, const fs::path&) {}, false, Found::Fits},
      {"another key: left",
       [](const fs::path& tb, const fs::path& i) {
         auto h = xb::Table::Open(tb, xb::OpenMode::ReadOnly);
         xb::NtxIndex::Build(*h, "PAY_TYPE", i);
       },
       false, Found::DoesNotFit},
      {"older than its table: left",
       [](const fs::path& tb, const fs::path& i) {
         fs::last_write_time(i, fs::last_write_time(tb) - std::chrono::hours(1));
       },
       false, Found::DoesNotFit},
      {"unreadable: left",
       [](const fs::path&, const fs::path& i) {
         std::ofstream(i, std::ios::binary | std::ios::trunc) << "not an index";
       },
       false, Found::DoesNotFit},
      // Too few pages for a key per record: told by the file's size.
      {"an index of a few rows: left",
       [](const fs::path& tb, const fs::path& i) {
         const fs::path copy = tb.parent_path() / "FEW.DBF";
         fs::copy_file(tb, copy);
         {
           auto t = xb::Table::Open(copy, xb::OpenMode::Exclusive);
           for (uint32_t r = 4; r <= t->RecordCount(); ++r) t->MarkDeleted(r);
           t->Pack();
           xb::NtxIndex::Build(*t, "BILL_NO", i);
         }
         fs::remove(copy);
         fs::last_write_time(i, fs::last_write_time(tb) + std::chrono::hours(1));
       },
       false, Found::DoesNotFit},
      // Indexes whose header, size and date fit the table but whose entries disagree with it:
      // nothing short of reading every entry tells them, and nothing here reads entries.
      {"looks fresh, numbers shifted: left",
       [](const fs::path& tb, const fs::path& i) {
         BuildFromAlteredCopy(tb, i, [](xb::Table& t) { ShiftBillNo(t, 1, t.RecordCount(), -1); });
       },
       false, Found::Fits},
      {"keys past the table's end: left",
       [](const fs::path& tb, const fs::path& i) {
         BuildFromAlteredCopy(tb, i, [](xb::Table& t) {
           const xb::RecordBuffer first(&t.fields(), t.ReadRecord(1), t.recordLength());
           for (int n = 0; n < 50; ++n) t.Append(first);
         });
       },
       false, Found::Fits},
      {"looks fresh, an entry missing: left",
       [](const fs::path& tb, const fs::path& i) {
         BuildFromAlteredCopy(tb, i, [](xb::Table& t) {
           uint32_t live = 1;
           while (t.IsDeleted(live)) ++live;
           ShiftBillNo(t, live, live, 50000000);
         });
       },
       false, Found::Fits},
      {"grouped without an index: none written", [](const fs::path&, const fs::path& i) { fs::remove(i); }, true,
       Found::NotKept},
  };
  auto reference = xb::Table::Open(table, xb::OpenMode::ReadOnly);
  const size_t length = static_cast<size_t>(reference->recordLength());
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare(table, index);
    const bool there = fs::exists(index);
    const std::string before = there ? testsupport::ReadFileBytes(index) : std::string();
    const auto stamp = there ? fs::last_write_time(index) : fs::file_time_type();
    auto detail = c.grouped ? std::make_unique<DetailTable>(table, fields, xb::Options{})
                            : std::make_unique<DetailTable>(table, index, fields, xb::Options{});
    EXPECT_EQ(detail->indexFound(), c.found);
    for (const auto& [bill, rows] : expected) {
      ASSERT_EQ(detail->RowsOf(bill), rows) << "BILL_NO " << bill;
      // The rows handed out are the table's own bytes, read once when it was opened.
      for (uint32_t r : rows) {
        const RowView row = detail->Row(r);
        ASSERT_EQ(std::memcmp(row.record, reference->ReadRecord(r), length), 0) << "record " << r;
        ASSERT_EQ(row[base], *xb::GetNumber(reference->ReadRecord(r), reference->fields()[reference->FieldIndex("BASE_AMT")]));
      }
    }
    EXPECT_TRUE(detail->RowsOf(999999999).empty());
    EXPECT_THROW(detail->Row(0), xb::XBaseError);
    EXPECT_THROW(detail->Row(reference->RecordCount() + 1), xb::XBaseError);
    if (c.grouped) {
      EXPECT_FALSE(fs::exists(index));
    } else if (there) {
      EXPECT_EQ(testsupport::ReadFileBytes(index), before) << "the index already there was changed";
      EXPECT_EQ(fs::last_write_time(index), stamp);
    } else {
      // Created: the index reader finds each check's rows through it, deleted ones too.
      auto h = xb::Table::Open(table, xb::OpenMode::ReadOnly);
      EXPECT_EQ(xb::NtxIndex::Check(index, *h, "BILL_NO"), xb::NtxIndex::Freshness::Fresh);
      auto ntx = xb::NtxIndex::Open(index, *h);
      for (const auto& [bill, rows] : expected) {
        std::vector<uint32_t> live;
        for (uint32_t r : ntx->Equal(ntx->EncodeKey(xb::Value::Num(static_cast<double>(bill)))))
          if (!h->IsDeleted(r)) live.push_back(r);
        std::sort(live.begin(), live.end());
        ASSERT_EQ(live, rows) << "BILL_NO " << bill;
      }
    }
  }
}

// Checks are found whatever order they are asked in: in the order the tills wrote them (each
// search starting where the last ended), backwards, shuffled, twice running, and numbers that
// fall between, below and above the month's checks.
TEST(DetailTable, ChecksAskedInAnyOrderFindTheirRows) {
  orv::chain::ChainOptions o = SmallChain(kChecksPerDay);
  o.from = o.to = {2016, 11};
  Program p(o);
  const fs::path table = ChainFile(p, "PMT", 1, "PMT1116.DBF");
  const auto expected = FullScan(table);
  ASSERT_GT(expected.size(), 50u);
  std::vector<int64_t> ascending;
  for (const auto& entry : expected) ascending.push_back(entry.first);
  std::vector<int64_t> withAbsent;
  for (size_t i = 0; i < ascending.size(); ++i) {
    if (i == 0) withAbsent.push_back(ascending[i] - 1);
    withAbsent.push_back(ascending[i]);
    if (i + 1 < ascending.size() && ascending[i + 1] - ascending[i] > 1) withAbsent.push_back(ascending[i] + 1);
  }
  withAbsent.push_back(ascending.back() + 1);
  withAbsent.push_back(std::numeric_limits<int64_t>::max());
  std::vector<int64_t> descending(withAbsent.rbegin(), withAbsent.rend());
  std::vector<int64_t> shuffled = withAbsent;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1116));
  std::vector<int64_t> twice;
  for (int64_t bill : withAbsent) twice.insert(twice.end(), {bill, bill});
  const std::pair<const char*, const std::vector<int64_t>*> orders[] = {
      {"ascending", &withAbsent}, {"descending", &descending}, {"shuffled", &shuffled}, {"each twice", &twice}};
  FieldList fields;
  fields.Number("BASE_AMT");
  for (const auto& [name, order] : orders) {
    SCOPED_TRACE(name);
    DetailTable detail(table, fields, xb::Options{});
    for (int64_t bill : *order) {
      const auto found = expected.find(bill);
      ASSERT_EQ(detail.RowsOf(bill), found == expected.end() ? std::vector<uint32_t>{} : found->second)
          << "BILL_NO " << bill;
    }
  }
}

// Every text a BILL_NO may hold is read as the typed read (ParseNumeric) reads it, whether it is
// the usual text (blanks, then digits) or not: a whole number groups the row under it, a
// fraction under none, anything else names the row.
TEST(DetailTable, CheckNumbersReadAsTheTypedReadReadsThem) {
  orv::chain::ChainOptions o = SmallChain(kChecksPerDay);
  o.from = o.to = {2016, 11};
  Program p(o);
  const fs::path table = ChainFile(p, "PMT", 1, "PMT1116.DBF");
  const std::string texts[] = {"    1234", "00001234", "     -12", "        ", "1234    ", "  -0    ", "99999999",
                               "   1.5  ", " 1e3    ", "  12 34 ", "xx12    ", std::string("\0\0\0\0\0\0\0\0", 8)};
  std::vector<uint32_t> written;
  {
    auto t = xb::Table::Open(table, xb::OpenMode::Exclusive);
    const auto& field = t->fields()[static_cast<size_t>(t->FieldIndex("BILL_NO"))];
    ASSERT_EQ(field.length, 8);
    for (uint32_t r = 1; written.size() < std::size(texts); ++r) {
      if (t->IsDeleted(r)) continue;
      xb::RecordBuffer rec(&t->fields(), t->ReadRecord(r), t->recordLength());
      std::memcpy(rec.mutable_data() + field.offset, texts[written.size()].data(), 8);
      t->Write(r, rec);
      written.push_back(r);
    }
  }
  FieldList fields;
  fields.Number("BASE_AMT");
  DetailTable detail(table, fields, xb::Options{});
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE("BILL_NO \"" + texts[i] + "\"");
    const uint32_t row = written[i];
    double v = 0;
    const bool bad = xb::ParseNumeric(texts[i].data(), 8, &v) == xb::NumParse::Bad;
    const bool named = std::any_of(detail.malformed().begin(), detail.malformed().end(),
                                   [&](const xb::MalformedRow& m) { return m.recno == row; });
    EXPECT_EQ(named, bad);
    auto holds = [&](double bill) {
      const std::vector<uint32_t>& rows = detail.RowsOf(static_cast<int64_t>(bill));
      return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    if (bad) continue;
    if (std::trunc(v) == v) {
      EXPECT_TRUE(holds(v)) << v;
    } else {
      EXPECT_FALSE(holds(std::floor(v)) || holds(std::ceil(v))) << v;
    }
  }
}

// A detail row whose BILL_NO is not a number belongs to no check: it is named, never silently
// dropped, and every other row is still found.
TEST(DetailTable, ARowWithAMalformedCheckNumberIsNamed) {
  orv::chain::ChainOptions o = SmallChain(kChecksPerDay);
  o.from = o.to = {2016, 11};
  Program p(o);
  const fs::path table = ChainFile(p, "PMT", 1, "PMT1116.DBF");
  const auto expected = FullScan(table);  // before the damage: the typed read refuses it
  uint32_t damaged = 0;
  {
    auto t = xb::Table::Open(table, xb::OpenMode::Exclusive);
    damaged = 2;
    while (t->IsDeleted(damaged)) ++damaged;
    const auto& field = t->fields()[static_cast<size_t>(t->FieldIndex("BILL_NO"))];
    xb::RecordBuffer rec(&t->fields(), t->ReadRecord(damaged), t->recordLength());
    std::string text = "xx12";
    text.insert(0, field.length - text.size(), ' ');
    std::memcpy(rec.mutable_data() + field.offset, text.data(), text.size());
    t->Write(damaged, rec);
  }
  FieldList fields;
  fields.Number("BASE_AMT");
  DetailTable detail(table, fields, xb::Options{});
  ASSERT_EQ(detail.malformed().size(), 1u);
  EXPECT_EQ(detail.malformed()[0].recno, damaged);
  EXPECT_EQ(detail.malformed()[0].text, "xx12");
  for (const auto& [bill, rows] : expected) {
    std::vector<uint32_t> kept;
    for (uint32_t r : rows)
      if (r != damaged) kept.push_back(r);
    ASSERT_EQ(detail.RowsOf(bill), kept) << "BILL_NO " << bill;
  }
  // No index can be built over the damaged key: the table is refused whole, with the reason,
  // which the frame turns into a warning naming it.
  EXPECT_THROW(DetailTable(table, fs::path(table).replace_extension(".NTX"), fields, xb::Options{}), xb::XBaseError);
}

// Tables read one after another into one room answer as each read alone does: a larger table
// after a smaller one, a smaller after a larger (the bytes and checks of the one before left
// behind must never show), one that cannot be read between them.
TEST(DetailTable, ARoomHandedFromTableToTableAnswersAsEachAlone) {
  orv::chain::ChainOptions o = SmallChain(kChecksPerDay);
  o.from = {2016, 11};
  o.to = {2017, 1};
  Program p(o);
  const Csv files(p.chain / "ledger" / "files.csv");
  std::vector<std::pair<uint32_t, fs::path>> bySize;  // (records, table) of the payments tables
  for (const auto& r : files.rows())
    if (r[files.Col("kind")] == "PMT")
      bySize.emplace_back(static_cast<uint32_t>(std::stoul(r[files.Col("records")])), p.chain / r[files.Col("file")]);
  std::sort(bySize.begin(), bySize.end());
  ASSERT_GE(bySize.size(), 3u);
  ASSERT_LT(bySize.front().first, bySize.back().first);
  const fs::path damaged = p.chain / "DAMAGED.DBF";
  fs::copy_file(bySize.back().second, damaged);
  Damage(damaged);
  const fs::path smallest = bySize.front().second, middle = bySize[bySize.size() / 2].second,
                 largest = bySize.back().second;
  struct Read {
    const char* what;
    fs::path table;
    bool indexed;
  };
  const std::vector<Read> reads = {
      {"the smallest first", smallest, false},   {"a larger one", middle, true},
      {"the largest", largest, false},           {"cannot be read", damaged, false},
      {"the smallest after the largest", smallest, true}, {"the largest again", largest, true},
  };
  FieldList fields;
  const NumberField base = fields.Number("BASE_AMT");
  DetailRoom room;
  size_t held = 0;
  for (const Read& r : reads) {
    SCOPED_TRACE(r.what);
    const fs::path index = fs::path(r.table).replace_extension(".NTX");
    if (r.table == damaged) {
      EXPECT_THROW(DetailTable(r.table, fields, xb::Options{}, &room), xb::XBaseError);
      continue;
    }
    const DetailTable alone(r.table, fields, xb::Options{});
    const auto detail = r.indexed ? std::make_unique<DetailTable>(r.table, index, fields, xb::Options{}, &room)
                                  : std::make_unique<DetailTable>(r.table, fields, xb::Options{}, &room);
    auto reference = xb::Table::Open(r.table, xb::OpenMode::ReadOnly);
    const size_t length = static_cast<size_t>(reference->recordLength());
    for (const auto& [bill, rows] : FullScan(r.table)) {
      ASSERT_EQ(detail->RowsOf(bill), rows) << "BILL_NO " << bill;
      for (uint32_t n : rows) {
        ASSERT_EQ(std::memcmp(detail->Row(n).record, reference->ReadRecord(n), length), 0) << "record " << n;
        ASSERT_EQ(detail->Row(n)[base], alone.Row(n)[base]) << "record " << n;
      }
    }
    EXPECT_TRUE(detail->RowsOf(999999999).empty());
    EXPECT_THROW(detail->Row(reference->RecordCount() + 1), xb::XBaseError);
    // The room keeps what it took: it never gives memory back between tables.
    EXPECT_GE(room.bytesHeld(), held);
    EXPECT_GE(room.bytesHeld(), reference->RecordCount() * length);
    held = room.bytesHeld();
  }
}

TEST(CollectionFrame, DetailTablesInStepWithTheSalesTable) {
  struct DetailCase {
    const char* what;
    DetailTableSpec::Access access;
    bool optional;
    bool removeDecember;  // branch 1's PMT1216.DBF is gone
  };
  const std::vector<DetailCase> cases = {
      {"indexed", DetailTableSpec::Access::Indexed, false, false},
      {"grouped once per month table", DetailTableSpec::Access::Grouped, false, false},
      {"required and missing: the month is skipped", DetailTableSpec::Access::Indexed, false, true},
      {"optional and missing: the month is worked", DetailTableSpec::Access::Grouped, true, true},
  };
  const QDate from(2016, 11, 1), to(2017, 1, 31);
  for (const DetailCase& c : cases) {
    SCOPED_TRACE(c.what);
    Program p(SmallChain(kChecksPerDay));
    const Ledger ledger(p.chain);
    const fs::path december = ChainFile(p, "PMT", 1, "PMT1216.DBF");
    if (c.removeDecember) fs::remove(december);
    for (const auto& e : fs::directory_iterator(december.parent_path()))
      if (e.path().extension() == ".NTX") fs::remove(e.path());

    FrameProbe probe(p.ctx);
    p.SetCriteria({});
    FieldList sales, payments;
    const IntField billNo = sales.Int("BILL_NO");
    const NumberField baseAmt = payments.Number("BASE_AMT");
    probe.params.salesFields = sales;
    probe.params.detailTables = {{"PMT", payments, c.access, c.optional}};
    std::map<int, int64_t> paid;
    std::set<std::tuple<int, int, int>> withoutPayments;  // (EST_NO, year, month)
    probe.onCheck = [&](const RowView& check, MonthTables& month) {
      if (!month.HasDetail(0)) {
        withoutPayments.emplace(month.branch.EST_NO, month.year, month.month);
        return;
      }
      DetailTable& pmt = month.Detail(0);
      for (uint32_t recno : pmt.RowsOf(check[billNo])) paid[month.branch.EST_NO] += std::llround(pmt.Row(recno)[baseAmt] * 100);
    };
    probe.Collect(p, from, to);

    // The ledger's answer: the counted checks and their payments, less branch 1's December
    // payments where they are gone, and its December checks too where the table is required.
    const auto expected = ExpectedBranchSales(ledger, {from, to});
    std::set<int> decemberBills;
    for (const LedgerCheck& k : ledger.checks)
      if (k.estNo == 1 && k.year == 2016 && k.month == 12 && expected.at(1).bills.count(k.billNo))
        decemberBills.insert(k.billNo);
    ASSERT_FALSE(decemberBills.empty());
    const Csv pmt(p.chain / "ledger" / "payments.csv");
    std::map<int, int64_t> expectedPaid;
    for (const auto& r : pmt.rows()) {
      if (r[pmt.Col("deleted")] == "1" || (c.removeDecember && p.chain / r[pmt.Col("file")] == december)) continue;
      const int est = std::stoi(r[pmt.Col("est_no")]);
      const auto it = expected.find(est);
      if (it != expected.end() && it->second.bills.count(std::stoi(r[pmt.Col("BILL_NO")])))
        expectedPaid[est] += Cents(r[pmt.Col("BASE_AMT")]);
    }
    ASSERT_EQ(expectedPaid.size(), 4u);
    for (int est = 1; est <= 4; ++est) {
      const int skipped = est == 1 && c.removeDecember && !c.optional ? static_cast<int>(decemberBills.size()) : 0;
      EXPECT_EQ((probe.seen[{est, 0}].checks), expected.at(est).trans - skipped) << est;
      EXPECT_EQ(paid[est], expectedPaid[est]) << est;
    }
    const std::set<std::tuple<int, int, int>> noPayments =
        c.removeDecember && c.optional ? std::set<std::tuple<int, int, int>>{{1, 2016, 12}} : std::set<std::tuple<int, int, int>>{};
    EXPECT_EQ(withoutPayments, noPayments);
    // Only the indexed reads leave their index beside the table for the next run.
    EXPECT_EQ(xb::FileExistsInFolder(december.parent_path(), "PMT1116.NTX"),
              c.access == DetailTableSpec::Access::Indexed);
  }
}

TEST(CollectionFrame, ModuleCleanupRunsOnEveryPath) {
  Program p(SmallChain(kChecksPerDay));
  FrameProbe probe(p.ctx);
  p.SetCriteria({});
  probe.Collect(p, QDate(2016, 12, 1), QDate(2016, 12, 31));
  EXPECT_EQ(probe.released, 1);

  int checks = 0;
  probe.onCheck = [&](const RowView&, MonthTables&) {
    if (++checks == 5) throw std::runtime_error("a module fault");
  };
  EXPECT_THROW(probe.Collect(p, QDate(2016, 12, 1), QDate(2016, 12, 31)), std::runtime_error);
  EXPECT_EQ(probe.released, 2);
  EXPECT_FALSE(p.ctx.runUnderWay);
}

TEST(CollectionFrame, AfterScrollHookFollowsTblData) {
  Program p(SmallChain(kChecksPerDay));
  FrameProbe probe(p.ctx);
  p.SetCriteria({});
  std::vector<int> current;
  probe.onScroll = [&] {
    const QVariant id = probe.tblData.FieldByName(QStringLiteral("BranchID")).Value();
    current.push_back(id.isNull() ? 0 : id.toInt());
  };
  probe.Collect(p, QDate(2016, 12, 1), QDate(2016, 12, 31));
  // Each branch row became current as the collection appended it (its fields still empty).
  EXPECT_GE(std::count(current.begin(), current.end(), 0), 6);

  // Every move after the collection too, with the new current row in place.
  current.clear();
  const data::Field& id = probe.tblData.FieldByName(QStringLiteral("BranchID"));
  probe.tblData.Last();
  const int last = id.AsInteger();
  probe.tblData.First();
  EXPECT_NE(last, id.AsInteger());
  EXPECT_EQ(current, (std::vector<int>{last, id.AsInteger()}));
}

// Orders under each branch: the base's link on BranchID alone shows every order of the branch
// under each order row; a module's own link on BranchID and OrderNo shows only its own.
class LinkProbe : public TdmReport {
 public:
  LinkProbe(ReportContext& ctx, bool ownLink) : TdmReport(ctx, KindOf(TReports::RNBranchDetailDiscounts)), ownLink_(ownLink) {
    using data::FieldType;
    orderNo_ = &tblData.AddField(QStringLiteral("OrderNo"), FieldType::Int32);
    subOrderNo_ = &tblSubData.AddField(QStringLiteral("OrderNo"), FieldType::Int32);
    what_ = &tblSubData.AddField(QStringLiteral("What"), FieldType::String, 10);
    using namespace reporting;
    auto band = [](BandKind kind, const char* name, const char* dataset, const char* text) {
      Band b;
      b.kind = kind;
      b.name = QString::fromLatin1(name);
      b.height = 5;
      b.dataset = QString::fromLatin1(dataset);
      ReportObject o;
      o.kind = ObjectKind::Text;
      o.name = b.name + QStringLiteral("Text");
      o.width = 50;
      o.height = 5;
      o.text = QString::fromLatin1(text);
      b.objects.push_back(o);
      return b;
    };
    ReportTemplate t;
    PageTemplate page;
    page.bands.push_back(band(BandKind::MasterData, "MasterData1", "Data", "order [Data.OrderNo]"));
    page.bands.push_back(band(BandKind::DetailData, "DetailData1", "SubData", "[SubData.What]"));
    t.pages.push_back(page);
    Report.SetTemplate(t);
  }

 protected:
  void CollectDataExecute(const CollectionRun&) override {
    for (int order : {10, 11}) {
      AppendBranchRow(1, 1, QStringLiteral("One"));
      orderNo_->SetAsInteger(order);
      tblData.Post();
      tblSubData.Append();
      tblSubData.FieldByName(QStringLiteral("BranchID")).SetAsInteger(1);
      subOrderNo_->SetAsInteger(order);
      what_->SetAsString(order == 10 ? QStringLiteral("line-a") : QStringLiteral("line-b"));
      tblSubData.Post();
    }
  }
  void LinkDetails() override {
    if (!ownLink_) return TdmReport::LinkDetails();
    Report.ClearDetailLinks();
    Report.SetDetailLink(QStringLiteral("SubData"), {QStringLiteral("BranchID"), QStringLiteral("OrderNo")},
                         {QStringLiteral("BranchID"), QStringLiteral("OrderNo")});
  }

 private:
  bool ownLink_;
  data::Field *orderNo_, *subOrderNo_, *what_;
};

TEST(CollectionFrame, ModuleSuppliesItsOwnDetailLink) {
  struct LinkCase {
    bool ownLink;
    QStringList texts;
  };
  const std::vector<LinkCase> cases = {
      {false, {"order 10", "line-a", "line-b", "order 11", "line-a", "line-b"}},
      {true, {"order 10", "line-a", "order 11", "line-b"}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.ownLink ? "own link" : "base link");
    Program p(SmallChain(kChecksPerDay));
    LinkProbe probe(p.ctx, c.ownLink);
    p.SetCriteria({});
    RunModule(p, probe, QDate(2016, 12, 1), QDate(2016, 12, 1), RunOutput::Preview);
    EXPECT_EQ(p.windows.previewTexts, c.texts);
  }
}

}  // namespace
}  // namespace orv::reports::test
