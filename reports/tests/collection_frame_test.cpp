// Detail tables read in step with the sales table (F7): a check's rows come through the
// BILL_NO index only when the index is fresh, and always equal what a full scan finds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include "reports/collection_frame.h"
#include "reports/criteria.h"
#include "reports/detail_table.h"
#include "reports/tests/report_harness.h"
#include "xbase/names.h"
#include "xbase/ntx.h"
#include "xbase/query.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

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
void BuildFromAlteredCopy(const fs::path& table, const fs::path& index, int extraRows, int shift) {
  const fs::path copy = table.parent_path() / "ALTERED.DBF";
  fs::remove(copy);
  fs::copy_file(table, copy);
  {
    auto t = xb::Table::Open(copy, xb::OpenMode::Shared);
    const int bill = t->FieldIndex("BILL_NO");
    const auto& field = t->fields()[static_cast<size_t>(bill)];
    for (uint32_t r = 1; shift != 0 && r <= t->RecordCount(); ++r) {
      xb::RecordBuffer rec(&t->fields(), t->ReadRecord(r), t->recordLength());
      rec.SetNumber(bill, xb::GetNumber(rec.data(), field).value_or(0) + shift);
      t->Write(r, rec);
    }
    const xb::RecordBuffer first(&t->fields(), t->ReadRecord(1), t->recordLength());
    for (int i = 0; i < extraRows; ++i) t->Append(first);
    xb::NtxIndex::Build(*t, "BILL_NO", index);
  }
  fs::remove(copy);
  fs::last_write_time(index, fs::last_write_time(table) + std::chrono::hours(1));
}

struct IndexCase {
  const char* what;
  std::function<void(const fs::path& table, const fs::path& index)> prepare;
  bool rebuilt;
};

TEST(DetailTable, UsesTheIndexOnlyWhenFreshAndMatchesAFullScan) {
  orv::chain::ChainOptions o;
  o.from = o.to = {2016, 11};
  o.checksPerDay = 20;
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

  const std::vector<IndexCase> cases = {
      {"missing: built", [](const fs::path&, const fs::path& i) { fs::remove(i); }, true},
      {"fresh: opened", [](const fs::path&, const fs::path&) {}, false},
      {"another key: rebuilt",
       [](const fs::path& tb, const fs::path& i) {
         auto h = xb::Table::Open(tb, xb::OpenMode::ReadOnly);
         xb::NtxIndex::Build(*h, "PAY_TYPE", i);
       },
       true},
      {"older than its table: rebuilt",
       [](const fs::path& tb, const fs::path& i) {
         fs::last_write_time(i, fs::last_write_time(tb) - std::chrono::hours(1));
       },
       true},
      {"unreadable: rebuilt",
       [](const fs::path&, const fs::path& i) {
         std::ofstream(i, std::ios::binary | std::ios::trunc) << "not an index";
       },
       true},
      // Indexes that pass every freshness test (same key, as many keys, newer than the table)
      // and still point at the wrong rows: the first lookup that meets such a row rebuilds it.
      // (An entry the index lacks cannot show in a lookup; each check here first finds the rows
      // of the next check number.)
      {"looks fresh, numbers shifted: rebuilt on lookup",
       [](const fs::path& tb, const fs::path& i) { BuildFromAlteredCopy(tb, i, 0, -1); }, true},
      {"looks fresh, rows past the end: rebuilt on lookup",
       [](const fs::path& tb, const fs::path& i) { BuildFromAlteredCopy(tb, i, 50, 0); }, true},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare(table, index);
    if (std::string(c.what).find("looks fresh") != std::string::npos) {
      auto h = xb::Table::Open(table, xb::OpenMode::ReadOnly);
      ASSERT_EQ(xb::NtxIndex::Check(index, *h, "BILL_NO"), xb::NtxIndex::Freshness::Fresh);
    }
    DetailTable detail(table, index, {"BASE_AMT"}, {});
    EXPECT_TRUE(fs::exists(index));
    for (const auto& [bill, rows] : expected) ASSERT_EQ(detail.RowsOf(bill), rows) << "BILL_NO " << bill;
    EXPECT_TRUE(detail.RowsOf(999999999).empty());
    EXPECT_EQ(detail.indexRebuilt(), c.rebuilt);
    auto h = xb::Table::Open(table, xb::OpenMode::ReadOnly);
    EXPECT_EQ(xb::NtxIndex::Check(index, *h, "BILL_NO"), xb::NtxIndex::Freshness::Fresh);
  }
}

// A module that reads the payments of each counted check in step with the sales table.
class PaymentsProbe : public TdmReport, private FrameModule {
 public:
  explicit PaymentsProbe(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNCashTraySummary)) {}
  std::map<int, int64_t> paidCents;  // branch -> sum of BASE_AMT of its counted checks
  std::map<int, int> checks;

 protected:
  void CollectDataExecute() override {
    FrameParameters params;
    params.salesFields = {"BILL_NO"};
    params.detailTables = {{"PMT", {"BASE_AMT"}}};
    CollectionFrame frame(ctx_, options(), params);
    frame.Run(*this);
  }

 private:
  void BranchStarted(const Branch& b) override { branch_ = b.EST_NO; }
  void CheckRead(const RowView& check, MonthTables& month) override {
    ++checks[branch_];
    DetailTable& payments = month.Detail(0);
    for (uint32_t recno : payments.RowsOf(check.Int(0)))
      paidCents[branch_] += std::llround(payments.Row(recno).Number(0) * 100);
  }
  int branch_ = 0;
};

TEST(CollectionFrame, DetailTablesInStepWithTheSalesTable) {
  Program p;
  const Ledger ledger(p.chain);
  PaymentsProbe probe(p.ctx);
  p.SetCriteria({{kCritDate, "01/11/2016 - 31/01/2017"}});
  probe.DisplayReport(false, 2, QDateTime(QDate(2016, 11, 1), QTime()), QDateTime(QDate(2017, 1, 31), QTime()), {});

  const auto expected = ExpectedBranchSales(ledger, {QDate(2016, 11, 1), QDate(2017, 1, 31)});
  const Csv payments(p.chain / "ledger" / "payments.csv");
  std::map<int, int64_t> paid;
  for (const auto& r : payments.rows()) {
    if (r[payments.Col("deleted")] == "1") continue;
    const int est = std::stoi(r[payments.Col("est_no")]);
    const auto it = expected.find(est);
    if (it != expected.end() && it->second.bills.count(std::stoi(r[payments.Col("BILL_NO")])))
      paid[est] += Cents(r[payments.Col("BASE_AMT")]);
  }
  ASSERT_EQ(paid.size(), 4u);
  for (const auto& [est, e] : expected) {
    EXPECT_EQ(probe.checks[est], e.trans) << est;
    EXPECT_EQ(probe.paidCents[est], paid[est]) << est;
  }
  // The indexes stay beside the tables for the next run.
  EXPECT_TRUE(xb::FileExistsInFolder(p.chain / "Branches" / "B001", "PMT1116.NTX"));
}

}  // namespace
}  // namespace orv::reports::test
