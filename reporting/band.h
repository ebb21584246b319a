#pragma once
// A band: a horizontal strip of objects printed once per occasion (per page, per row, per group).
#include <vector>

#include <QString>
#include <QStringList>

#include "reporting/report_object.h"

namespace orv::reporting {

enum class BandKind {
  ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader,
  Header,       // printed before the first row of the data band that follows it
  MasterData, DetailData, SubDetail,
  GroupHeader,  // opens a group of the next data band; `condition` is its key
  GroupFooter,  // closes the innermost open group of the data band before it
  Footer,       // printed after the last row of the data band before it
};

// Name of a band kind as the template file writes it, and back (false when unknown).
QString BandKindName(BandKind k);
bool BandKindFromName(const QString& name, BandKind* k);
bool IsDataBand(BandKind k);

struct Band {
  BandKind kind = BandKind::MasterData;
  QString name;
  double height = 10;        // mm; grows with stretched objects
  QString dataset;           // data bands: dataset name; empty prints `rowCount` times
  int rowCount = 1;
  QString condition;         // GroupHeader: expression whose change starts a new group
  bool keepTogether = false; // data bands: keep a row with its detail rows on one page
  bool printOnEveryPage = false;  // Header, GroupHeader: reprinted at the top of each page
  bool startNewPage = false; // start each row or group on a new page (not the first)
  QStringList masterFields;  // detail bands: link fields of the master and of this dataset
  QStringList detailFields;
  QString outline;           // data and group header bands: outline entry text expression
  std::vector<ReportObject> objects;

  bool operator==(const Band&) const = default;
};

}  // namespace orv::reporting
