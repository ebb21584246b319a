// Reporting engine benchmark: a master dataset with detail rows per master row, grouped by
// company, with page header and footer (Page of TotalPages), outline and aggregates; times the
// preparation and the PDF, ".xls" and XML spreadsheet exports, and reports peak memory.
// Then a details run: branch sales' detail rows (seven fields shown per row) in the in-memory
// datasets the report modules fill, prepared and exported to PDF, with the heap bytes the
// datasets and the prepared report keep per detail row.
// The PDF export is repeated: min and median of `pdf-runs` (wall clock and processor time).
//   report_bench [masters=10000] [details-per-master=3] [output-folder=/tmp] [detail-rows=150000] [pdf-runs=5]
#include <malloc.h>
#include <time.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTime>

#include "data/field.h"
#include "data/mem_dataset.h"
#include "reporting/report.h"
#include "reporting/table_source.h"
#include "reporting/tests/fixtures.h"
#include "reports/core/dataset_source.h"
#include "reports/core/headless.h"
#include "support/bench_support.h"

using namespace orv::reporting;
using orv::reporting::test::MakeBand;

namespace {

// Seconds on the steady clock since `since`. Each step takes its own start point, so only that
// step is counted.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ru_maxrss is in KiB on Linux, so dividing by 1024 gives MB: 307200 KiB gives 300. The value only
// grows, so a later call covers everything before it.
long PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

// Processor time of the process: steadier than the wall clock on a busy machine.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // Seconds and nanoseconds combined: tv_sec 2 with tv_nsec 500000000 gives 2.5.
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Heap bytes in use (small blocks and mapped ones), as the allocator counts them.
size_t HeapBytes() {
  // uordblks is the bytes of blocks handed out from the arenas, and hblkhd the bytes of blocks
  // mapped on their own. The difference between two calls gives the bytes still held by what ran
  // in between.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A text object 5 units high. Bracketed parts such as [SubData.BillNo] are expressions the report
// fills in for each row.
ReportObject Text(double left, double width, const QString& text, HAlign align = HAlign::Left,
                  bool bold = false) {
  ReportObject o;
  o.left = left;
  o.width = width;
  o.height = 5;
  o.text = text;
  o.style.hAlign = align;
  o.style.font.bold = bold;
  return o;
}

// The detail band of branch sales: seven texts per check.
Band SalesDetailBand() {
  // The date gets a display format so the sale date prints as day/month/year.
  ReportObject date = Text(30, 16, "[SubData.SaleDate]");
  date.format = "dd/mm/yyyy";
  // The last argument binds the band to the SubData source, which SetDetailLink ties to the
  // current master row.
  return MakeBand(BandKind::DetailData, "DetailData1", 4.2,
                  {Text(14, 16, "[SubData.BillNo]"), date,
                   Text(46, 14, "[SubData.SendTime]"), Text(60, 22, "[SubData.Phone]"),
                   Text(82, 24, "[SubData.CustName]"), Text(106, 30, "[SubData.OrdTotal]", HAlign::Right),
                   Text(136, 27, "[SubData.OrdTaxes]", HAlign::Right)},
                  "SubData");
}

// One page template serves both runs. `salesDetails` picks the seven-field detail band of the
// details run instead of the three-field one used in main.
ReportTemplate BenchTemplate(bool salesDetails = false) {
  PageTemplate p;
  p.bands.push_back(MakeBand(BandKind::ReportTitle, "ReportTitle1", 10,
                             {Text(0, 190, "Branch sales", HAlign::Center, true)}));
  p.bands.push_back(MakeBand(BandKind::PageHeader, "PageHeader1", 6,
                             {Text(0, 100, "Orvenstar Reports"),
                              Text(100, 90, "Page [Page] of [TotalPages]", HAlign::Right)}));
  p.bands.push_back(MakeBand(BandKind::ColumnHeader, "ColumnHeader1", 5,
                             {Text(0, 20, "Branch", HAlign::Left, true),
                              Text(20, 80, "Name", HAlign::Left, true),
                              Text(100, 40, "Total", HAlign::Right, true)}));
  Band group = MakeBand(BandKind::GroupHeader, "GroupHeader1", 6,
                        {Text(0, 100, "Company [Data.CoID]", HAlign::Left, true)});
  // The group condition is the company id. Both runs add master rows in company order (500
  // branches a company in main, 5 in the details run), so each company's branches fall under one
  // header.
  group.condition = "<Data.\"CoID\">";
  // Each company adds one outline entry, for example "Company 3".
  group.outline = "'Company ' + IntToStr(<Data.\"CoID\">)";
  p.bands.push_back(group);
  Band master = MakeBand(BandKind::MasterData, "MasterData1", 5,
                         {Text(0, 20, "[Data.BranchID]"), Text(20, 80, "[Data.BranchName]"),
                          Text(100, 40, "[Data.Total]", HAlign::Right)},
                         "Data");
  // Each master row adds one outline entry under its company, so main's outline count grows with
  // `masters`.
  master.outline = "<Data.\"BranchName\">";
  p.bands.push_back(master);
  p.bands.push_back(salesDetails ? SalesDetailBand()
                                 : MakeBand(BandKind::DetailData, "DetailData1", 4.5,
                                            {Text(25, 25, "[SubData.BillNo]"),
                                             Text(50, 50, "[SubData.CustName]"),
                                             Text(100, 40, "[SubData.OrdTotal]", HAlign::Right)},
                                            "SubData"));
  // The footer sums Total over the MasterData1 rows printed in the current company group.
  p.bands.push_back(MakeBand(BandKind::GroupFooter, "GroupFooter1", 6,
                             {Text(20, 80, "Company total", HAlign::Left, true),
                              Text(100, 40, "[SUM(<Data.\"Total\">, MasterData1)]", HAlign::Right, true)}));
  // The summary counts every master row and sums Total over the whole report.
  p.bands.push_back(MakeBand(BandKind::ReportSummary, "ReportSummary1", 8,
                             {Text(20, 80, "[COUNT(MasterData1)] branches", HAlign::Left, true),
                              Text(100, 40, "[SUM(<Data.\"Total\">, MasterData1)]", HAlign::Right, true)}));
  p.bands.push_back(MakeBand(BandKind::PageFooter, "PageFooter1", 6,
                             {Text(0, 100, "Printed [FormatDateTime('dd/mm/yyyy', Date)]")}));
  ReportTemplate t;
  t.name = "BranchSales";
  t.title = "Branch sales";
  t.pages.push_back(p);
  return t;
}

// Figures of the details run: heap bytes kept by the datasets and by the prepared report, the
// growth of the resident peak, the page count, and the seconds of each step.
struct DetailsFigures {
  size_t datasetBytes = 0, preparedBytes = 0;
  uint64_t peakGrowth = 0;  // resident peak over the resident size at the start, bytes
  size_t pages = 0;
  double prepare = 0, xls = 0, pdf = 0;
};

// 20 branches and `rows` checks in the report modules' in-memory datasets, filled the way the
// sales collection fills them (customers come back: 4000 names and phones), then prepared and
// exported to .xls and PDF, in run_report's order. Heap bytes are measured after filling and
// after preparing; the resident peak over the whole run (the exports' buffers included).
DetailsFigures DetailsRun(int rows, const QString& dir) {
  using orv::data::FieldType;
  DetailsFigures f;
  // Resetting first makes peakGrowth cover this run alone rather than main's larger run. If the
  // kernel refuses, the mark stays at main's peak and the growth shows only what goes past it.
  orv::bench::ResetPeakRss();
  const uint64_t startRss = orv::bench::PeakRssBytes();
  // The heap baseline is taken before either dataset exists, so datasetBytes includes their fields
  // and storage.
  const size_t start = HeapBytes();
  orv::data::MemDataset branches("tblData"), checks("tblSubData");
  orv::data::Field& coId = branches.AddField("CoID", FieldType::Int32);
  orv::data::Field& branchId = branches.AddField("BranchID", FieldType::Int32);
  orv::data::Field& branchName = branches.AddField("BranchName", FieldType::String, 40);
  orv::data::Field& total = branches.AddField("Total", FieldType::Float);
  total.SetDisplayFormat("#,##0.00");
  orv::data::Field& subBranch = checks.AddField("BranchID", FieldType::Int32);
  orv::data::Field& billNo = checks.AddField("BillNo", FieldType::Int32);
  orv::data::Field& saleDate = checks.AddField("SaleDate", FieldType::Date);
  orv::data::Field& phone = checks.AddField("Phone", FieldType::String, 17);
  orv::data::Field& custName = checks.AddField("CustName", FieldType::String, 22);
  orv::data::Field& ordTotal = checks.AddField("OrdTotal", FieldType::Float);
  orv::data::Field& ordTaxes = checks.AddField("OrdTaxes", FieldType::Float);
  orv::data::Field& sendTime = checks.AddField("SendTime", FieldType::String, 8);
  ordTotal.SetDisplayFormat("#,##0.00");
  ordTaxes.SetDisplayFormat("#,##0.00");
  branches.CreateDataSet();
  checks.CreateDataSet();
  constexpr int kBranches = 20;
  // A fixed seed gives the same rows on every run, so runs can be compared.
  std::mt19937 rng(7);
  std::vector<double> totals(kBranches);
  for (int i = 0; i < rows; ++i) {
    // Rows fill the branches in equal consecutive blocks. With 150000 rows, i = 7499 maps to
    // branch 0 and i = 7500 to branch 1. The product is taken in 64 bits so i * 20 cannot
    // overflow.
    const int branch = static_cast<int>(static_cast<int64_t>(i) * kBranches / rows);
    // Only 4000 distinct customers, so names and phone numbers repeat across checks.
    const int customer = static_cast<int>(rng() % 4000);
    const int second = static_cast<int>(rng() % 86400);
    // The amount is 5 plus a multiple of 0.05 from 0 to 3999 steps, so it ranges from 5.00 to
    // 204.95.
    const double amount = 5 + static_cast<int>(rng() % 4000) * 0.05;
    checks.Append();
    subBranch.SetAsInteger(branch + 1);
    billNo.SetAsInteger(100000 + i);
    // The day moves steadily through the year as i grows: with 150000 rows, i = 75000 is 182 days
    // after the first day.
    saleDate.SetAsDate(QDate(2017, 1, 1).addDays(static_cast<int64_t>(i) * 365 / rows % 365));
    // Customer 1234 gives "55-1012-2258": 1000 + 1234 / 100 = 1012, and 34 * 37 + 1000 = 2258.
    phone.SetAsString(QString("55-%1-%2").arg(1000 + customer / 100).arg(customer % 100 * 37 + 1000));
    custName.SetAsString(QString("Customer %1").arg(customer));
    ordTotal.SetAsFloat(amount);
    // The tax is 16% of the amount rounded to cents: 10.05 gives 160.8, rounded to 161, then 1.61.
    ordTaxes.SetAsFloat(std::round(amount * 16) / 100);
    sendTime.SetAsString(QTime(0, 0).addSecs(second).toString("HH:mm:ss"));
    checks.Post();
    // Each branch's total is summed here so the branch rows added below can carry it.
    totals[static_cast<size_t>(branch)] += amount;
  }
  // Branch rows come after the checks because their Total needs the sums. 1 + b / 5 puts branches
  // 1-5 in company 1, up to company 4.
  for (int b = 0; b < kBranches; ++b) {
    branches.Append();
    coId.SetAsInteger(1 + b / 5);
    branchId.SetAsInteger(b + 1);
    branchName.SetAsString(QString("Branch %1").arg(b + 1));
    total.SetAsFloat(totals[static_cast<size_t>(b)]);
    branches.Post();
  }
  // Heap after filling; datasetBytes is this minus the baseline.
  const size_t filled = HeapBytes();

  // The adapters give the datasets the names Data and SubData that the template's expressions use.
  orv::reports::DatasetSource data("Data", branches), sub("SubData", checks);
  Report report;
  report.SetTemplate(BenchTemplate(true));
  report.SetDataSource(&data);
  report.SetDataSource(&sub);
  // Detail rows whose BranchID equals the current master row's BranchID print under that row.
  report.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
  auto t0 = std::chrono::steady_clock::now();
  // Only the page count of the prepared report is kept; preparing is what the timer measures.
  f.pages = report.Prepare().pages.size();
  f.prepare = Seconds(t0);
  // Heap after preparing; preparedBytes is the growth over the filled datasets.
  const size_t prepared = HeapBytes();
  t0 = std::chrono::steady_clock::now();
  report.ExportXls(dir + "/report_bench_details.xls");
  f.xls = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  report.ExportPdf(dir + "/report_bench_details.pdf");
  f.pdf = Seconds(t0);
  // The peak includes the export buffers, which the heap figures taken before the exports miss.
  f.peakGrowth = orv::bench::PeakRssBytes() - startRss;
  f.datasetBytes = filled - start;
  f.preparedBytes = prepared - filled;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  orv::reports::PrepareHeadlessApplication();  // as the mail engine and run_report start
  QGuiApplication app(argc, argv);
  // Arguments are positional. atoi gives 0 for text that is not a number, so a bad `masters` gives
  // an empty report.
  const int masters = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int details = argc > 2 ? std::atoi(argv[2]) : 3;
  const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
  const int detailRows = argc > 4 ? std::atoi(argv[4]) : 150000;
  // At least one PDF run, so Summarize never gets an empty list.
  const int pdfRuns = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;

  TableSource data("Data"), sub("SubData");
  data.AddField("CoID", FieldKind::Integer);
  data.AddField("BranchID", FieldKind::Integer);
  data.AddField("BranchName", FieldKind::String);
  data.AddField("Total", FieldKind::Float, "#,##0.00");
  sub.AddField("BranchID", FieldKind::Integer);
  sub.AddField("BillNo", FieldKind::Integer);
  sub.AddField("CustName", FieldKind::String);
  sub.AddField("OrdTotal", FieldKind::Float, "#,##0.00");
  std::mt19937 rng(42);
  std::vector<std::pair<int, int>> checks;
  for (int i = 0; i < masters; ++i) {
    // 1 + i / 500 puts 500 consecutive branches in each company, so 10000 masters make 20
    // companies. Totals repeat every 997 rows.
    data.AddRow({1 + i / 500, i + 1, QString("Branch %1").arg(i + 1), 1000.0 + (i % 997) * 1.25});
    // Bill numbers are unique, from 1 to masters * details: with 3 details, branch 2 gets bills 4,
    // 5 and 6.
    for (int k = 0; k < details; ++k) checks.push_back({i + 1, i * details + k + 1});
  }
  std::shuffle(checks.begin(), checks.end(), rng);  // the link index must not rely on order
  for (const auto& [branch, bill] : checks)
    sub.AddRow({branch, bill, QString("Customer %1").arg(bill % 1000), 10.0 + bill % 89 * 0.5});

  Report report;
  report.SetTemplate(BenchTemplate());
  report.SetDataSource(&data);
  report.SetDataSource(&sub);
  report.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});

  auto t0 = std::chrono::steady_clock::now();
  // The reference points into `report`, which keeps the prepared pages alive through the exports
  // and the printing below.
  const PreparedReport& prepared = report.Prepare();
  const double prepare = Seconds(t0);
  // The peak after preparing alone, before any export buffer exists.
  const long afterPrepare = PeakMb();
  size_t items = 0;
  // Items are counted over every prepared page.
  for (const PreparedPage& p : prepared.pages) items += p.items.size();

  const QString pdf = dir + "/report_bench.pdf", xls = dir + "/report_bench.xls",
                xml = dir + "/report_bench.xml";
  std::vector<double> pdfWall, pdfProcessor;
  for (int run = 0; run < pdfRuns; ++run) {
    // Processor time is taken around each run next to its wall time, so the two lists line up run
    // by run.
    const double cpu0 = CpuSeconds();
    pdfWall.push_back(orv::bench::Time([&] { report.ExportPdf(pdf); }));
    pdfProcessor.push_back(CpuSeconds() - cpu0);
  }
  const orv::bench::Stats wall = orv::bench::Summarize(pdfWall), processor = orv::bench::Summarize(pdfProcessor);
  // The fastest wall time serves as the PDF figure, since noise on a shared machine only adds
  // time.
  const double pdfTime = wall.min;
  t0 = std::chrono::steady_clock::now();
  report.ExportXls(xls);
  const double xlsTime = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  report.ExportSpreadsheetXml(xml);
  const double xmlTime = Seconds(t0);

  std::printf("masters %d, detail rows %zu, pages %zu, items %zu, outline entries %zu\n",
              masters, checks.size(), prepared.pages.size(), items, prepared.outline.size());
  // Seconds times 1e9 / count gives nanoseconds per detail row: 0.6 s over 30000 rows is 20000 ns.
  // max(1, ...) avoids dividing by zero when there are no detail rows.
  const double perDetail = 1e9 / static_cast<double>(std::max<size_t>(1, checks.size()));
  std::printf("prepare (two passes, TotalPages) %.3f s (%.0f ns per detail row)\n", prepare,
              prepare * perDetail);
  std::printf("prepare + PDF   %.3f s (PDF %.3f s, %.0f ns per detail row, %lld KB)   target < 2 s\n",
              prepare + pdfTime, pdfTime, pdfTime * perDetail, QFileInfo(pdf).size() / 1024);
  std::printf("PDF over %d runs: wall min %.3f s, median %.3f s; processor min %.3f s, median %.3f s\n", pdfRuns,
              wall.min, wall.median, processor.min, processor.median);
  std::printf("prepare + .xls  %.3f s (.xls %.3f s, %lld KB)  target < 1 s for the export\n",
              prepare + xlsTime, xlsTime, QFileInfo(xls).size() / 1024);
  std::printf("XML spreadsheet %.3f s (%lld KB)\n", xmlTime, QFileInfo(xml).size() / 1024);
  // The second PeakMb call is made after all three exports, so it includes their memory.
  std::printf("peak memory: %ld MB after preparing %zu pages, %ld MB after the exports   "
              "target < 300 MB\n", afterPrepare, prepared.pages.size(), PeakMb());

  // A detail-rows argument of 0 or less skips the details run.
  if (detailRows <= 0) return 0;
  const DetailsFigures d = DetailsRun(detailRows, dir);
  const double n = detailRows;
  std::printf("details run: %d detail rows (7 fields shown each), %zu pages\n", detailRows, d.pages);
  // Bytes per row: 30 MB of datasets over 150000 rows is about 200 B a row.
  std::printf("  heap kept per detail row: datasets %.0f B + prepared report %.0f B = %.0f B   target < 300 B\n",
              static_cast<double>(d.datasetBytes) / n, static_cast<double>(d.preparedBytes) / n,
              static_cast<double>(d.datasetBytes + d.preparedBytes) / n);
  std::printf("  resident peak over the run's start per detail row (datasets, prepared report, .xls and PDF "
              "exports): %.0f B   target < 300 B\n", static_cast<double>(d.peakGrowth) / n);
  std::printf("  prepare %.3f s (%.0f ns per detail row), .xls %.3f s (%.0f ns), PDF %.3f s (%.0f ns)\n",
              d.prepare, d.prepare * 1e9 / n, d.xls, d.xls * 1e9 / n, d.pdf, d.pdf * 1e9 / n);
  std::printf("  peak memory of the process: %ld MB\n", PeakMb());
  return 0;
}
