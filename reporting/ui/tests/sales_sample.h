#pragma once
// A branch sales report as the report modules make them: a title, column headings, a group
// per company with its branches and a company total, and page numbers; with its data.
#include "reporting/report.h"
#include "reporting/table_source.h"

namespace orv::reporting::test {

inline ReportObject SampleText(const QString& name, double left, double width, double height,
                               const QString& text, HAlign align = HAlign::Left) {
  ReportObject o;
  o.name = name;
  o.left = left;
  o.width = width;
  o.height = height;
  o.text = text;
  o.style.hAlign = align;
  o.style.vAlign = VAlign::Center;
  return o;
}

inline Band SampleBand(BandKind kind, const QString& name, double height,
                       std::vector<ReportObject> objects) {
  Band b;
  b.kind = kind;
  b.name = name;
  b.height = height;
  b.objects = std::move(objects);
  return b;
}

inline ReportTemplate SalesTemplate() {
  ReportTemplate t;
  t.name = "BranchSales";
  t.title = "Branch sales";
  PageTemplate page;

  ReportObject title = SampleText("Memo1", 0, 190, 12, "Branch sales");
  title.style.font.size = 18;
  title.style.font.bold = true;
  title.style.color = QColor(0x1f, 0x3a, 0x5f);
  ReportObject period = SampleText("Memo2", 0, 190, 6, "1 May 2015 - 31 May 2015");
  period.top = 12;
  period.style.color = QColor(0x55, 0x60, 0x70);
  page.bands.push_back(SampleBand(BandKind::ReportTitle, "ReportTitle1", 20, {title, period}));

  std::vector<ReportObject> heads = {SampleText("Memo3", 0, 100, 7, "Branch"),
                                     SampleText("Memo4", 100, 40, 7, "Checks", HAlign::Right),
                                     SampleText("Memo5", 140, 50, 7, "Total", HAlign::Right)};
  for (ReportObject& o : heads) {
    o.style.font.bold = true;
    o.style.fill = QColor(0xe8, 0xee, 0xf5);
    o.style.frame.bottom = true;
    o.style.frame.width = 0.3;
  }
  page.bands.push_back(SampleBand(BandKind::PageHeader, "PageHeader1", 7, heads));

  ReportObject company = SampleText("Memo6", 0, 190, 7, "[Data.\"CoName\"]");
  company.style.font.bold = true;
  company.style.color = QColor(0x1f, 0x3a, 0x5f);
  Band group = SampleBand(BandKind::GroupHeader, "GroupHeader1", 7, {company});
  group.condition = "<Data.\"CoID\">";
  group.outline = "<Data.\"CoName\">";
  page.bands.push_back(group);

  ReportObject checks = SampleText("Memo8", 100, 40, 5.5, "[Data.\"Checks\"]", HAlign::Right);
  ReportObject total = SampleText("Memo9", 140, 50, 5.5, "[Data.\"Total\"]", HAlign::Right);
  total.format = "#,##0.00";
  Band master = SampleBand(BandKind::MasterData, "MasterData1", 5.5,
                           {SampleText("Memo7", 4, 96, 5.5, "[Data.\"BranchName\"]"), checks, total});
  master.dataset = "Data";
  master.outline = "<Data.\"BranchName\">";
  page.bands.push_back(master);

  ReportObject sum = SampleText("Memo10", 140, 50, 7, "[SUM(<Data.\"Total\">, MasterData1)]", HAlign::Right);
  sum.format = "#,##0.00";
  sum.style.font.bold = true;
  sum.style.frame.top = true;
  sum.style.frame.width = 0.3;
  page.bands.push_back(SampleBand(BandKind::GroupFooter, "GroupFooter1", 9, {sum}));

  ReportObject pageNo = SampleText("Memo11", 0, 190, 6, "Page [Page#] of [TotalPages#]", HAlign::Right);
  pageNo.style.color = QColor(0x70, 0x78, 0x84);
  page.bands.push_back(SampleBand(BandKind::PageFooter, "PageFooter1", 6, {pageNo}));
  t.pages.push_back(page);
  return t;
}

// Companies 1 and 2 with `branches` branches each.
struct SalesSample {
  TableSource data{"Data"};
  explicit SalesSample(int branches = 30) {
    data.AddField("CoID", FieldKind::Integer);
    data.AddField("CoName", FieldKind::String);
    data.AddField("BranchID", FieldKind::Integer);
    data.AddField("BranchName", FieldKind::String);
    data.AddField("Checks", FieldKind::Integer);
    data.AddField("Total", FieldKind::Float, "#,##0.00");
    const char* cities[] = {"Harbour", "Market", "Station", "Riverside", "Old Town", "Airport"};
    for (int co = 1; co <= 2; ++co)
      for (int b = 1; b <= branches; ++b)
        data.AddRow({co, co == 1 ? "Orvenstar North" : "Orvenstar South", co * 100 + b,
                     QString("%1 %2").arg(cities[b % 6]).arg(b), 40 + (b * 37) % 160,
                     1000.0 + (b * 7919 % 5000) / 3.0});
  }
};

}  // namespace orv::reporting::test
