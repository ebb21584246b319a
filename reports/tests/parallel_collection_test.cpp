// The months of a walk read by several threads at once hand the module exactly what a one-thread
// read hands it: the same hooks in the same order with the same rows, and the same warnings in
// the same order, over a year of a chain with unreadable, missing and malformed tables. A hook
// that throws ends the run with its error and leaves no reader behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/core/collection_frame.h"
#include "reports/core/run_warnings.h"
#include "reports/tests/report_harness.h"
#include "xbase/names.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

namespace fs = std::filesystem;

// A module that writes down every hook the frame calls, with the rows it was shown.
class HookLog : public TdmReport, private FrameModule {
 public:
  explicit HookLog(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNCashTraySummary)) {
    params_.salesFields = sales_;
    params_.detailTables = {{"PMT", payments_}};
  }

  std::vector<std::string> log;
  QStringList warnings;
  // Throws from CheckRead at (EST_NO, month) when set.
  std::optional<std::pair<int, int>> throwAt;

  void Collect(Program& p, const QDate& from, const QDate& to) {
    log.clear();
    warnings.clear();
    RunModule(p, *this, from, to);
  }

 protected:
  void CollectDataExecute(const CollectionRun& run) override {
    CollectionFrame frame(ctx_, options(), run.warnings, params_);
    try {
      frame.Run(*this, {Walk::Over(run.periods.first)});
    } catch (...) {
      warnings = run.warnings.messages();
      throw;
    }
    warnings = run.warnings.messages();
  }

 private:
  void Add(const Branch& b, const std::string& what) { log.push_back(std::to_string(b.EST_NO) + " " + what); }
  void BranchStarted(const Branch& b) override { Add(b, "branch"); }
  void WalkStarted(const BranchWalk& w) override {
    Add(w.branch, "sessions " + std::to_string(w.sessions.first) + ".." + std::to_string(w.sessions.last));
  }
  void MonthStarted(MonthTables& m) override { Add(m.branch, "month " + std::to_string(m.month)); }
  void CheckRead(const RowView& check, MonthTables& m) override {
    if (throwAt && *throwAt == std::pair{m.branch.EST_NO, m.month}) throw std::runtime_error("hook failed");
    int64_t paid = 0;
    DetailTable& pmt = m.Detail(0);
    for (uint32_t recno : pmt.RowsOf(check[billNo_])) paid += std::llround(pmt.Row(recno)[baseAmt_] * 100);
    Add(m.branch, "check " + std::to_string(check[billNo_]) + " " + std::to_string(std::llround(check[total_] * 100)) +
                      " paid " + std::to_string(paid));
  }
  void WalkFinished(const BranchWalk& w) override { Add(w.branch, "walk done"); }
  void BranchFinished(const Branch& b) override {
    Add(b, "done");
    AppendBranchRow(b.CEN_NO, b.EST_NO, b.EST_NAME);
    tblData.Post();
  }

  FieldList sales_, payments_;
  IntField billNo_ = sales_.Int("BILL_NO");
  NumberField total_ = sales_.Number("TOTAL");
  NumberField baseAmt_ = payments_.Number("BASE_AMT");
  FrameParameters params_;
};

fs::path BranchTable(const Program& p, int est, const std::string& name) {
  char folder[8];
  std::snprintf(folder, sizeof folder, "B%03d", est);
  return xb::ResolveInFolder(xb::ResolveInFolder(p.chain / "Branches", folder), name);  // any case, as on disk
}

// Writes `text` right-aligned over field `field` of record `recno`, as a foreign writer might.
void Scribble(const fs::path& table, uint32_t recno, const std::string& field, const std::string& text) {
  std::streamoff at = 0;
  std::string bytes;
  {
    auto t = xb::Table::Open(table, xb::OpenMode::ReadOnly);
    const xb::FieldDef& f = t->fields()[static_cast<size_t>(t->FieldIndex(field))];
    ASSERT_LE(text.size(), static_cast<size_t>(f.length)) << field;
    bytes = std::string(static_cast<size_t>(f.length) - text.size(), ' ') + text;
    at = t->headerLength() + static_cast<std::streamoff>(recno - 1) * t->recordLength() + f.offset;
  }
  std::fstream io(table, std::ios::in | std::ios::out | std::ios::binary);
  io.seekp(at);
  io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(io.good());
}

bool AnyNames(const QStringList& warnings, const fs::path& file) {
  for (const QString& w : warnings)
    if (w.contains(QString::fromStdString(file.filename().string()))) return true;
  return false;
}

TEST(ParallelCollection, SameHooksRowsAndWarningsAsOneThread) {
  orv::chain::ChainOptions o = SmallChain(8);
  o.from = {2016, 1};
  o.to = {2016, 12};
  Program p(o);
  const QDate from(2016, 1, 1), to(2016, 12, 31);

  // Damage spread over the months a window of readers holds at once.
  const fs::path unreadableSales = BranchTable(p, 1, "SLS0316.DBF");
  fs::resize_file(unreadableSales, 20);
  const fs::path malformedSales = BranchTable(p, 2, "SLS0516.DBF");
  Scribble(malformedSales, 3, "TOTAL", "abc.de");
  ASSERT_TRUE(fs::remove(BranchTable(p, 3, "PMT0716.DBF")));  // a required detail table: the month is skipped
  const fs::path unreadablePayments = BranchTable(p, 4, "PMT0916.DBF");
  fs::resize_file(unreadablePayments, 20);
  const fs::path malformedPayments = BranchTable(p, 1, "PMT1116.DBF");
  Scribble(malformedPayments, 2, "BILL_NO", "xx12");

  p.SetCriteria({});
  HookLog module(p.ctx);
  p.ctx.collectionThreads = 1;
  module.Collect(p, from, to);
  const std::vector<std::string> oneThread = module.log;
  const QStringList oneThreadWarnings = module.warnings;

  // The damage shows in the one-thread run the others are held to.
  for (const fs::path& f : {unreadableSales, malformedSales, unreadablePayments, malformedPayments})
    EXPECT_TRUE(AnyNames(oneThreadWarnings, f)) << f;
  auto has = [&](const std::string& line) { return std::find(oneThread.begin(), oneThread.end(), line) != oneThread.end(); };
  EXPECT_TRUE(has("3 month 6"));
  EXPECT_FALSE(has("3 month 7"));
  EXPECT_FALSE(has("1 month 3"));
  EXPECT_FALSE(has("4 month 9"));
  EXPECT_TRUE(has("2 month 5"));
  EXPECT_GT(std::count_if(oneThread.begin(), oneThread.end(), [](const std::string& l) { return l.find("check") != std::string::npos; }),
            1000);

  // Two threads hold a window of four months (slots reused eight times a walk), eight hold
  // every month of the walk.
  for (int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    p.ctx.collectionThreads = threads;
    module.Collect(p, from, to);
    EXPECT_EQ(module.log, oneThread);
    EXPECT_EQ(module.warnings, oneThreadWarnings);
  }

  // A hook's error ends the run with that error while months are still being read ahead; the
  // next run reads everything again.
  p.ctx.collectionThreads = 4;
  module.throwAt = std::pair{2, 4};
  EXPECT_THROW(module.Collect(p, from, to), std::runtime_error);
  module.throwAt.reset();
  module.Collect(p, from, to);
  EXPECT_EQ(module.log, oneThread);
}

}  // namespace
}  // namespace orv::reports::test
