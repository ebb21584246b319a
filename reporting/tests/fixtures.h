#pragma once
// Small builders for templates and datasets shared by the tests.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "reporting/report.h"
#include "reporting/table_source.h"
#include "testsupport/process.h"
#include "testsupport/qt_print.h"

namespace orv::reporting::test {

inline ReportObject Text(const QString& name, double left, double top, double width,
                         double height, const QString& text, const QString& format = {}) {
  ReportObject o;
  o.kind = ObjectKind::Text;
  o.name = name;
  o.left = left;
  o.top = top;
  o.width = width;
  o.height = height;
  o.text = text;
  o.format = format;
  return o;
}

// A rectangle filled with `fill` (a band's colour behind its texts).
inline ReportObject FilledRect(double left, double top, double width, double height, const QColor& fill) {
  ReportObject o = Text({}, left, top, width, height, {});
  o.kind = ObjectKind::Shape;
  o.style.fill = fill;
  o.style.color = fill;
  return o;
}

// `o` in text colour `color`.
inline ReportObject Coloured(ReportObject o, const QColor& color) {
  o.style.color = color;
  return o;
}

inline Band MakeBand(BandKind kind, const QString& name, double height,
                     std::vector<ReportObject> objects = {}, const QString& dataset = {}) {
  Band b;
  b.kind = kind;
  b.name = name;
  b.height = height;
  b.dataset = dataset;
  b.objects = std::move(objects);
  return b;
}

// A report of one page holding `bands`, reading `sources`.
inline Report ReportOver(std::initializer_list<const DataSource*> sources, std::vector<Band> bands,
                         PageTemplate page = {}) {
  ReportTemplate t;
  page.bands = std::move(bands);
  t.pages.push_back(std::move(page));
  Report r;
  r.SetTemplate(t);
  for (const DataSource* s : sources) r.SetDataSource(s);
  return r;
}

// Branches (master "Data") and their checks (detail "SubData"), as the sales modules fill them.
struct SalesData {
  TableSource data{"Data"};
  TableSource sub{"SubData"};
  SalesData() {
    data.AddField("CoID", FieldKind::Integer);
    data.AddField("BranchID", FieldKind::Integer);
    data.AddField("BranchName", FieldKind::String);
    data.AddField("Total", FieldKind::Float, "#,##0.00");
    sub.AddField("BranchID", FieldKind::Integer);
    sub.AddField("BillNo", FieldKind::Integer);
    sub.AddField("OrdTotal", FieldKind::Float, "#,##0.00");
  }
  void Branch(int co, int id, const QString& name, double total) {
    data.AddRow({co, id, name, total});
  }
  void Check(int branch, int bill, double total) { sub.AddRow({branch, bill, total}); }
};

// All texts of a prepared report, page by page, in drawing order.
inline QStringList PageTexts(const PreparedPage& page) {
  QStringList out;
  for (const DrawItem& it : page.items)
    if (it.kind == ItemKind::Text) out << it.text;
  return out;
}

// Every cell of the first sheet as "row,col kind value" (T text, N number, D date cell with its
// format, B a blank cell), with its font colour and fill as "#rrggbb" (fill "none").
struct ReadCell {
  QString at, font, fill;
};
inline std::vector<ReadCell> ReadFirstSheet(const QString& path, QString* sheetNames = nullptr) {
  const testsupport::ProcessResult peer = testsupport::RunPythonCode(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print('SHEETS|' + '|'.join(b.sheet_names()))
s = b.sheet_by_index(0)
hexrgb = lambda rgb: 'none' if rgb is None else '#%02x%02x%02x' % tuple(rgb)
for r in range(s.nrows):
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        xf = b.xf_list[cell.xf_index]
        fmt = b.format_map[xf.format_key].format_str
        kind = {xlrd.XL_CELL_TEXT: 'T', xlrd.XL_CELL_NUMBER: 'N', xlrd.XL_CELL_DATE: 'D', xlrd.XL_CELL_BLANK: 'B'}[cell.ctype]
        value = cell.value if kind == 'T' else ('' if kind == 'B' else repr(cell.value) + ' ' + fmt)
        fill = b.colour_map.get(xf.background.pattern_colour_index) if xf.background.fill_pattern else None
        print('%d,%d %s %s|%s|%s' % (r, c, kind, value, hexrgb(b.colour_map.get(b.font_list[xf.font_index].colour_index)), hexrgb(fill)))
)", {path});
  EXPECT_TRUE(testsupport::Succeeded(peer)) << peer.err;
  std::vector<ReadCell> cells;
  for (const QString& line : peer.qout().split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList parts = line.split(u'|');
    if (parts[0] == QLatin1String("SHEETS")) {
      if (sheetNames) *sheetNames = parts.mid(1).join(u'|');
    } else {
      cells.push_back({parts[0], parts.value(1), parts.value(2)});
    }
  }
  return cells;
}

}  // namespace orv::reporting::test
