// Reporting engine benchmark: a master dataset with detail rows per master row, grouped by
// company, with page header and footer (Page of TotalPages), outline and aggregates; times the
// preparation and the PDF, ".xls" and XML spreadsheet exports, and reports peak memory.
//   report_bench [masters=10000] [details-per-master=3] [output-folder=/tmp]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "reporting/report.h"
#include "reporting/table_source.h"
#include "reporting/tests/fixtures.h"

using namespace orv::reporting;
using orv::reporting::test::MakeBand;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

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

ReportTemplate BenchTemplate() {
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
  group.condition = "<Data.\"CoID\">";
  group.outline = "'Company ' + IntToStr(<Data.\"CoID\">)";
  p.bands.push_back(group);
  Band master = MakeBand(BandKind::MasterData, "MasterData1", 5,
                         {Text(0, 20, "[Data.BranchID]"), Text(20, 80, "[Data.BranchName]"),
                          Text(100, 40, "[Data.Total]", HAlign::Right)},
                         "Data");
  master.outline = "<Data.\"BranchName\">";
  p.bands.push_back(master);
  p.bands.push_back(MakeBand(BandKind::DetailData, "DetailData1", 4.5,
                             {Text(25, 25, "[SubData.BillNo]"),
                              Text(50, 50, "[SubData.CustName]"),
                              Text(100, 40, "[SubData.OrdTotal]", HAlign::Right)},
                             "SubData"));
  p.bands.push_back(MakeBand(BandKind::GroupFooter, "GroupFooter1", 6,
                             {Text(20, 80, "Company total", HAlign::Left, true),
                              Text(100, 40, "[SUM(<Data.\"Total\">, MasterData1)]", HAlign::Right, true)}));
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int masters = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int details = argc > 2 ? std::atoi(argv[2]) : 3;
  const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();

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
    data.AddRow({1 + i / 500, i + 1, QString("Branch %1").arg(i + 1), 1000.0 + (i % 997) * 1.25});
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
  const PreparedReport& prepared = report.Prepare();
  const double prepare = Seconds(t0);
  const long afterPrepare = PeakMb();
  size_t items = 0;
  for (const PreparedPage& p : prepared.pages) items += p.items.size();

  const QString pdf = dir + "/report_bench.pdf", xls = dir + "/report_bench.xls",
                xml = dir + "/report_bench.xml";
  t0 = std::chrono::steady_clock::now();
  report.ExportPdf(pdf);
  const double pdfTime = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  report.ExportXls(xls);
  const double xlsTime = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  report.ExportSpreadsheetXml(xml);
  const double xmlTime = Seconds(t0);

  std::printf("masters %d, detail rows %zu, pages %zu, items %zu, outline entries %zu\n",
              masters, checks.size(), prepared.pages.size(), items, prepared.outline.size());
  std::printf("prepare (two passes, TotalPages) %.3f s\n", prepare);
  std::printf("prepare + PDF   %.3f s (PDF %.3f s, %lld KB)   target < 2 s\n", prepare + pdfTime,
              pdfTime, QFileInfo(pdf).size() / 1024);
  std::printf("prepare + .xls  %.3f s (.xls %.3f s, %lld KB)  target < 1 s for the export\n",
              prepare + xlsTime, xlsTime, QFileInfo(xls).size() / 1024);
  std::printf("XML spreadsheet %.3f s (%lld KB)\n", xmlTime, QFileInfo(xml).size() / 1024);
  std::printf("peak memory: %ld MB after preparing %zu pages, %ld MB after the exports   "
              "target < 300 MB\n", afterPrepare, prepared.pages.size(), PeakMb());
  return 0;
}
