#include "reporting/report_template.h"

namespace orv::reporting {

double PageTemplate::width() const {
  return orientation == Orientation::Portrait ? paperWidth : paperHeight;
}

double PageTemplate::height() const {
  return orientation == Orientation::Portrait ? paperHeight : paperWidth;
}

const Band* ReportTemplate::FindBand(const QString& name) const {
  for (const PageTemplate& p : pages)
    for (const Band& b : p.bands)
      if (b.name.compare(name, Qt::CaseInsensitive) == 0) return &b;
  return nullptr;
}

const Band* ReportTemplate::FirstDetailBand() const {
  for (const PageTemplate& p : pages)
    for (const Band& b : p.bands)
      if (b.kind == BandKind::DetailData) return &b;
  return nullptr;
}

}  // namespace orv::reporting
