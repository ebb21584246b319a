#pragma once
// Small builders for templates and datasets shared by the tests.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "reporting/report.h"
#include "reporting/table_source.h"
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

}  // namespace orv::reporting::test
