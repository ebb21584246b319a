#include "reporting/ui/band_caption.h"

namespace orv::reporting {

QColor BandColor(BandKind kind) {
  switch (kind) {
    case BandKind::ReportTitle:
    case BandKind::ReportSummary: return QColor(0x7b, 0x4f, 0xb5);   // violet
    case BandKind::PageHeader:
    case BandKind::PageFooter: return QColor(0x2f, 0x6f, 0xb6);      // blue
    case BandKind::ColumnHeader:
    case BandKind::Header:
    case BandKind::Footer: return QColor(0x1f, 0x8a, 0x8a);          // teal
    case BandKind::MasterData:
    case BandKind::DetailData:
    case BandKind::SubDetail: return QColor(0xd9, 0x7a, 0x1c);       // orange
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: return QColor(0x3d, 0x8b, 0x3d);     // green
  }
  return QColor(0x60, 0x60, 0x60);
}

QString BandCaption(const Band& b) {
  QString caption = b.name.isEmpty() ? BandKindName(b.kind) : b.name;
  if (b.name.isEmpty() || !b.name.startsWith(BandKindName(b.kind), Qt::CaseInsensitive))
    caption = QString("%1 (%2)").arg(caption, BandKindName(b.kind));
  if (IsDataBand(b.kind) && !b.dataset.isEmpty()) caption += QStringLiteral(": ") + b.dataset;
  else if (b.kind == BandKind::GroupHeader && !b.condition.isEmpty())
    caption += QStringLiteral(": ") + b.condition;
  return caption;
}

}  // namespace orv::reporting
