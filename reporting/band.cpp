#include "reporting/band.h"

namespace orv::reporting {

namespace {
const char* const kNames[] = {"ReportTitle", "ReportSummary", "PageHeader", "PageFooter",
                              "ColumnHeader", "Header", "MasterData", "DetailData",
                              "SubDetail", "GroupHeader", "GroupFooter", "Footer"};
}

QString BandKindName(BandKind k) { return QLatin1String(kNames[static_cast<int>(k)]); }

bool BandKindFromName(const QString& name, BandKind* k) {
  for (int i = 0; i < 12; ++i)
    if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) {
      *k = static_cast<BandKind>(i);
      return true;
    }
  return false;
}

bool IsDataBand(BandKind k) {
  return k == BandKind::MasterData || k == BandKind::DetailData || k == BandKind::SubDetail;
}

}  // namespace orv::reporting
