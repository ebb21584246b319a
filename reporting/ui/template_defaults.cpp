#include "reporting/ui/template_defaults.h"

#include <algorithm>

#include <QSet>

namespace orv::reporting {

namespace {

QString ObjectPrefix(ObjectKind k) {
  switch (k) {
    case ObjectKind::Text: return QStringLiteral("Memo");
    case ObjectKind::Line: return QStringLiteral("Line");
    case ObjectKind::Shape: return QStringLiteral("Shape");
    case ObjectKind::Picture: return QStringLiteral("Picture");
    case ObjectKind::Chart: return QStringLiteral("Chart");
    case ObjectKind::CrossTab: return QStringLiteral("Cross");
  }
  return QStringLiteral("Object");
}

}  // namespace

QString FreeName(const ReportTemplate& t, const QString& prefix) {
  QSet<QString> used;
  for (const PageTemplate& p : t.pages) {
    used.insert(p.name.toLower());
    for (const Band& b : p.bands) {
      used.insert(b.name.toLower());
      for (const ReportObject& o : b.objects) used.insert(o.name.toLower());
    }
  }
  for (int n = 1;; ++n) {
    const QString name = prefix + QString::number(n);
    if (!used.contains(name.toLower())) return name;
  }
}

ReportTemplate NewTemplate() {
  ReportTemplate t;
  t.defaultFont = FontSpec{};  // Arial 10
  PageTemplate page;           // A4 portrait, 10 mm margins
  t.pages.push_back(page);
  for (BandKind k : {BandKind::PageHeader, BandKind::MasterData, BandKind::PageFooter})
    t.pages[0].bands.push_back(NewBand(k, t));
  return t;
}

Band NewBand(BandKind kind, const ReportTemplate& t) {
  Band b;
  b.kind = kind;
  b.name = FreeName(t, BandKindName(kind));
  b.height = IsDataBand(kind) ? 6 : (kind == BandKind::ReportTitle ? 15 : 10);
  return b;
}

ReportObject NewObject(ObjectKind kind, const ReportTemplate& t) {
  ReportObject o;
  o.kind = kind;
  o.name = FreeName(t, ObjectPrefix(kind));
  o.style.font = t.defaultFont;
  switch (kind) {
    case ObjectKind::Text: o.width = 40, o.height = 5; break;
    case ObjectKind::Line: o.width = 40, o.height = 0, o.style.frame.width = 0.3; break;
    case ObjectKind::Shape: o.width = 20, o.height = 10; break;
    case ObjectKind::Picture: o.width = 30, o.height = 20; break;
    case ObjectKind::Chart: o.width = 90, o.height = 60; break;
    case ObjectKind::CrossTab: o.width = 90, o.height = 30; break;
  }
  return o;
}

int InsertBandIndex(const PageTemplate& page, BandKind kind, int after) {
  const int n = static_cast<int>(page.bands.size());
  int firstBody = 0;  // after the leading title and page header bands
  while (firstBody < n && (page.bands[firstBody].kind == BandKind::ReportTitle ||
                           page.bands[firstBody].kind == BandKind::PageHeader))
    ++firstBody;
  int footer = n;  // before the trailing page footer
  while (footer > 0 && page.bands[footer - 1].kind == BandKind::PageFooter) --footer;
  switch (kind) {
    case BandKind::ReportTitle: return 0;
    case BandKind::PageHeader: return firstBody;
    case BandKind::PageFooter: return n;
    default: break;
  }
  const int at = after >= 0 ? after + 1 : footer;
  return std::clamp(at, std::min(firstBody, footer), footer);
}

}  // namespace orv::reporting
