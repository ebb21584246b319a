#pragma once
// How the designer labels bands: a coloured caption strip per band, one colour per family of
// kinds (page and report bands, data bands, groups, headers and footers).
#include <QColor>
#include <QString>

#include "reporting/band.h"

namespace orv::reporting {

// The caption strip colour of a band of `kind`.
QColor BandColor(BandKind kind);
// The caption text: "MasterData1: Data", "GroupHeader1: <Data."CoID">", "PageHeader1".
QString BandCaption(const Band& b);

}  // namespace orv::reporting
