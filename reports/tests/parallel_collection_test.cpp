// A collection on several threads hands the module exactly what a one-thread run hands it: the
// same hooks in the same order with the same rows, and the same warnings in the same order, over
// a year of a chain with unreadable, missing and malformed tables, whether the months of a walk
// are read at once or the branches are worked apart. A hook that throws ends the run with its
// error and leaves no thread behind. Every report exports the same files on one thread and on
// four.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "reports/core/collection_frame.h"
#include "reports/core/export_file.h"
#include "reports/core/report_kinds.h"
#include "reports/core/run_warnings.h"
#include "reports/filters/criteria.h"
#include "reports/filters/criteria_dates.h"
#include "reports/tests/report_harness.h"
#include "testsupport/readers.h"
#include "testsupport/stderr_capture.h"
#include "xbase/names.h"
#include "xbase/table.h"

namespace orv::reports::test {
namespace {

namespace fs = std::filesystem;

// A module that writes down every hook the frame calls, with the rows it was shown. Worked
// apart, each branch writes its lines into a log of its own, added to the module's when the
// branch is finished.
class HookLog : public TdmReport, private BranchWorks {
 public:
  explicit HookLog(ReportContext& ctx) : TdmReport(ctx, KindOf(TReports::RNCashTraySummary)) {
    params_.salesFields = sales_;
    params_.detailTables = {{"PMT", payments_}};
  }

  std::vector<std::string> log;
  QStringList warnings;
  // Throws from CheckRead at (EST_NO, month) when set.
  std::optional<std::pair<int, int>> throwAt;
  // The branches are worked apart (BranchWorks) instead of hook by hook.
  bool apart = false;
  // Branches whose hooks up to WalkFinished ran on the thread that runs the report, and on others.
  int branchesHere = 0, branchesElsewhere = 0;

  void Collect(Program& p, const QDate& from, const QDate& to) {
    log.clear();
    warnings.clear();
    branchesHere = branchesElsewhere = 0;
    runThread_ = std::this_thread::get_id();
    RunModule(p, *this, from, to);
  }

 protected:
  void CollectDataExecute(const CollectionRun& run) override {
    CollectionFrame frame(ctx_, options(), run.warnings, params_);
    Hooks hooks(*this, log);
    try {
      if (apart) frame.Run(static_cast<BranchWorks&>(*this), {Walk::Over(run.periods.first)});
      else frame.Run(hooks, {Walk::Over(run.periods.first)});
    } catch (...) {
      warnings = run.warnings.messages();
      throw;
    }
    warnings = run.warnings.messages();
  }

 private:
  // The hooks, writing into `out`; the branch row is appended when its branch is finished.
  class Hooks : public FrameModule {
   public:
    Hooks(HookLog& module, std::vector<std::string>& out) : m_(module), out_(out) {}
    void BranchStarted(const Branch& b) override { Add(b, "branch"); }
    void WalkStarted(const BranchWalk& w) override {
      Add(w.branch, "sessions " + std::to_string(w.sessions.first) + ".." + std::to_string(w.sessions.last));
    }
    void MonthStarted(MonthTables& m) override { Add(m.branch, "month " + std::to_string(m.month)); }
    void CheckRead(const RowView& check, MonthTables& m) override {
      if (m_.throwAt && *m_.throwAt == std::pair{m.branch.EST_NO, m.month}) throw std::runtime_error("hook failed");
      int64_t paid = 0;
      DetailTable& pmt = m.Detail(0);
      for (uint32_t recno : pmt.RowsOf(check[m_.billNo_])) paid += std::llround(pmt.Row(recno)[m_.baseAmt_] * 100);
      Add(m.branch, "check " + std::to_string(check[m_.billNo_]) + " " +
                        std::to_string(std::llround(check[m_.total_] * 100)) + " paid " + std::to_string(paid));
    }
    void WalkFinished(const BranchWalk& w) override {
      Add(w.branch, "walk done");
      ranHere_ = std::this_thread::get_id() == m_.runThread_;
    }
    void BranchFinished(const Branch& b) override {
      EXPECT_EQ(std::this_thread::get_id(), m_.runThread_) << "a branch is finished on the report's thread";
      Add(b, "done");
      m_.AppendBranchRow(b.CEN_NO, b.EST_NO, b.EST_NAME);
      m_.tblData.Post();
    }
    bool ranHere() const { return ranHere_; }

   private:
    void Add(const Branch& b, const std::string& what) { out_.push_back(std::to_string(b.EST_NO) + " " + what); }
    HookLog& m_;
    std::vector<std::string>& out_;
    bool ranHere_ = true;  // a branch without walks ran nowhere else
  };

  // One branch worked apart: its own log, added to the module's when the branch is finished.
  class BranchLog : public Hooks {
   public:
    explicit BranchLog(HookLog& module) : Hooks(module, own_), module_(module) {}
    void BranchFinished(const Branch& b) override {
      Hooks::BranchFinished(b);
      ++(ranHere() ? module_.branchesHere : module_.branchesElsewhere);
      module_.log.insert(module_.log.end(), own_.begin(), own_.end());
    }

   private:
    std::vector<std::string> own_;
    HookLog& module_;
  };
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings&) override { return std::make_unique<BranchLog>(*this); }

  FieldList sales_, payments_;
  IntField billNo_ = sales_.Int("BILL_NO");
  NumberField total_ = sales_.Number("TOTAL");
  NumberField baseAmt_ = payments_.Number("BASE_AMT");
  FrameParameters params_;
  std::thread::id runThread_;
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

  const int branchRows = module.tblData.RecordCount();
  ASSERT_GT(branchRows, 4);

  // The same hook by hook, branch by branch, or apart, on one thread or several. Hook by hook,
  // n threads hold a window of n months, their rooms handed on to the months after (two threads:
  // each room reused five times a walk, eight: the first four again); apart, two threads work
  // four branches ahead of the one being merged.
  for (bool apart : {false, true})
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << (apart ? "apart, " : "hook by hook, ") << threads << " threads");
      module.apart = apart;
      p.ctx.collectionThreads = threads;
      module.Collect(p, from, to);
      EXPECT_EQ(module.log, oneThread);
      EXPECT_EQ(module.warnings, oneThreadWarnings);
      if (apart) {
        // On several threads no branch is worked on the report's own thread.
        EXPECT_EQ(module.branchesHere, threads == 1 ? branchRows : 0);
        EXPECT_EQ(module.branchesElsewhere, threads == 1 ? 0 : branchRows);
      }
    }

  // A hook's error ends the run with that error, and the warnings found up to it, while months
  // or branches are still being read ahead; the next run reads everything again.
  module.apart = false;
  p.ctx.collectionThreads = 1;
  module.throwAt = std::pair{2, 4};
  EXPECT_THROW(module.Collect(p, from, to), std::runtime_error);
  const QStringList warningsUpToError = module.warnings;
  EXPECT_TRUE(AnyNames(warningsUpToError, unreadableSales));     // branch 1
  EXPECT_FALSE(AnyNames(warningsUpToError, malformedSales));      // branch 2, month 5
  for (bool apart : {false, true}) {
    SCOPED_TRACE(apart);
    module.apart = apart;
    p.ctx.collectionThreads = 4;
    module.throwAt = std::pair{2, 4};
    EXPECT_THROW(module.Collect(p, from, to), std::runtime_error);
    EXPECT_EQ(module.warnings, warningsUpToError);
    module.throwAt.reset();
    module.Collect(p, from, to);
    EXPECT_EQ(module.log, oneThread);
  }
}

// Every template prints when it was printed ("Printed 14/12/2026 15:42"): the two runs may
// fall in different minutes, so that text alone is masked, in the .xls (UTF-16) and in the PDF
// text; every other byte is compared.
const QString kPrinted = QStringLiteral("Printed ");
constexpr int kPrintTimeLength = 16;  // "dd/mm/yyyy hh:nn"

// `text` (Latin-1) as the .xls stores a string: UTF-16, low byte first.
std::string Utf16Bytes(const QString& text) {
  std::string bytes;
  for (QChar c : text) bytes += {static_cast<char>(c.unicode()), '\0'};
  return bytes;
}

std::string MaskedPrintTimes(std::string xls) {
  const std::string prefix = Utf16Bytes(kPrinted);
  for (size_t at = xls.find(prefix); at != std::string::npos; at = xls.find(prefix, at + 1))
    for (size_t i = at + prefix.size(); i < at + prefix.size() + 2 * kPrintTimeLength && i < xls.size(); i += 2)
      xls[i] = '#';
  return xls;
}

QString MaskedPrintTimes(QString pdfText) {
  static const QRegularExpression time(kPrinted + QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
  return pdfText.replace(time, kPrinted + QStringLiteral("(time)"));
}

// Everything one export of a report wrote: the .xls as bytes, the PDF as pdftotext reads it,
// and the run's warnings as printed.
struct ExportedRun {
  std::string xls;
  QString pdfText;
  std::string warnings;
};

std::string FileBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The runs below cover November 2016 to January 2017, with December 2016 as the comparison's
// second period.
const QDate kFrom(2016, 11, 1), kTo(2017, 1, 31), kFrom2(2016, 12, 1), kTo2(2016, 12, 31);

// Writes the criteria of those runs: details shown, zero checks left out.
void SetRunCriteria(Program& p) {
  CriteriaWriter criteria = p.runtime.Criteria();
  criteria.Clear();
  criteria.AddPeriod(kFrom, kTo);
  criteria.AddText(QLatin1String(kCritDate2), CriteriaDateText(kFrom2, kTo2));
  criteria.AddFlag(QLatin1String(kCritDetails), true);
  criteria.AddFlag(QLatin1String(kCritZeroChecks), false);
}

// Exports `kind` as .xls and PDF with the collection on `threads` threads.
ExportedRun ExportOn(Program& p, const ReportKind& kind, int threads) {
  p.ctx.collectionThreads = threads;
  TdmReport& module = p.modules.Module(kind.key);
  const QString name = QStringLiteral("Run%1").arg(threads);
  const std::vector<uint8_t> types{kExportSpreadsheet, kExportPdf};
  const QDateTime start(kFrom, QTime(0, 0)), end(kTo, QTime(23, 59, 59, 999));
  ExportedRun out;
  out.warnings = testsupport::CaptureStderr([&] {
    if (kind.kind == TReports::RNItemSalesComparison)
      module.ExportReport(types, start, end, QDateTime(kFrom2, QTime(0, 0)), QDateTime(kTo2, QTime(23, 59, 59, 999)), name);
    else
      module.ExportReport(types, start, end, name);
  });
  out.xls = MaskedPrintTimes(FileBytes(p.MailFile(name + QStringLiteral(".xls"))));
  out.pdfText = MaskedPrintTimes(testsupport::ReadPdfText(p.MailFile(name + QStringLiteral(".pdf")).toStdString()));
  return out;
}

// One report kind per test (by its place in ReportKinds()), each on a chain of its own.
class EveryReport : public testing::TestWithParam<int> {};

TEST_P(EveryReport, ExportsTheSameOnOneThreadAndOnFour) {
  const ReportKind& kind = ReportKinds()[static_cast<size_t>(GetParam())];
  orv::chain::ChainOptions o = SmallChain(8);
  o.branches = 6;
  Program p(o);

  // Damage in several branches, so each run has warnings from branches worked at once.
  const fs::path unreadableSales = BranchTable(p, 1, "SLS1216.DBF");
  fs::resize_file(unreadableSales, 20);
  const fs::path malformedSales = BranchTable(p, 5, "SLS1116.DBF");
  Scribble(malformedSales, 3, "TOTAL", "abc.de");
  ASSERT_TRUE(fs::remove(BranchTable(p, 6, "SDET0117.DBF")));
  SetRunCriteria(p);

  const ExportedRun one = ExportOn(p, kind, 1);
  // Something to compare: pages with the print time masked, and the run's warnings (the
  // chain's branches without a folder give some to every report).
  EXPECT_GT(one.xls.size(), 1000u);
  EXPECT_TRUE(one.pdfText.contains(kPrinted + QStringLiteral("(time)"))) << one.pdfText.left(500).toStdString();
  EXPECT_NE(one.xls.find(Utf16Bytes(kPrinted + QStringLiteral("#"))), std::string::npos);
  EXPECT_NE(one.warnings.find("warning: "), std::string::npos);
  const ExportedRun four = ExportOn(p, kind, 4);
  EXPECT_TRUE(one.xls == four.xls) << "the .xls differs";
  EXPECT_EQ(one.pdfText, four.pdfText);
  EXPECT_EQ(one.warnings, four.warnings);
}

// What a module itself warns of while it works a branch apart (a number outside its tables, a
// time that is none) is printed where a one-thread run prints it: among that branch's warnings,
// after the branches before it. Numbers no table holds are written into branches 1, 3 and 4.
TEST(ParallelCollection, ModuleWarningsKeepTheirBranchOrder) {
  orv::chain::ChainOptions o = SmallChain(8);
  o.branches = 6;
  Program p(o);
  for (int est : {1, 4}) {
    Scribble(BranchTable(p, est, "SLS1216.DBF"), 2, "REV_CENTER", "99");
    // Lines of several checks, so that some check the reports read has one.
    for (uint32_t recno = 1; recno <= 40; recno += 3) {
      Scribble(BranchTable(p, est, "SDET1216.DBF"), recno, "REF_NO", "9999");
      Scribble(BranchTable(p, est, "TAX1216.DBF"), recno, "TAX_NO", "77");
    }
    Scribble(BranchTable(p, est, "PMT1216.DBF"), 1, "PAY_TYPE", "77");
  }
  Scribble(BranchTable(p, 3, "SLS1216.DBF"), 4, "OPEN_TIME", "xx:xx");
  SetRunCriteria(p);

  // Each report with the text its own warning carries (not the frame's).
  const struct {
    TReports kind;
    const char* text;
  } cases[] = {
      {TReports::RNRevenueCenters, "REV_CENTER = 99"},
      {TReports::RNItemSalesperRevenueCenter, "REV_CENTER = 99"},
      {TReports::RNHourlySales, "OPEN_TIME \"xx:xx\""},
      {TReports::RNItemSales, "REF_NO = 9999"},
      {TReports::RNBranchMonthlyMenumix, "REF_NO = 9999"},
      {TReports::RNMenumixforaperiod, "REF_NO = 9999"},
      {TReports::RNSalesByGroupType, "TAX_NO = 77"},
      {TReports::RNSessionSalesByTaxes, "TAX_NO = 77"},
      {TReports::RNCashTraySummary, "PAY_TYPE = 77"},
  };
  for (const auto& c : cases) {
    const ReportKind& kind = KindOf(c.kind);
    SCOPED_TRACE(kind.module);
    const ExportedRun one = ExportOn(p, kind, 1);
    const ExportedRun four = ExportOn(p, kind, 4);
    EXPECT_EQ(one.warnings, four.warnings);
    // The module's warning, in the damaged branches, in branch order.
    const QStringList lines = QString::fromStdString(four.warnings).split(QLatin1Char('\n'));
    std::vector<int> branches;
    for (const QString& line : lines) {
      if (!line.contains(QLatin1String(c.text))) continue;
      const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Branch (\\d+) ")).match(line);
      ASSERT_TRUE(m.hasMatch()) << line.toStdString();
      branches.push_back(m.captured(1).toInt());
    }
    ASSERT_FALSE(branches.empty()) << four.warnings;
    EXPECT_TRUE(std::is_sorted(branches.begin(), branches.end())) << four.warnings;
    if (c.kind != TReports::RNHourlySales) EXPECT_GT(branches.back(), branches.front()) << four.warnings;
  }
}

INSTANTIATE_TEST_SUITE_P(ParallelCollection, EveryReport, testing::Range(0, kReportKindCount),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(ReportKinds()[static_cast<size_t>(info.param)].module);
                         });

}  // namespace
}  // namespace orv::reports::test
