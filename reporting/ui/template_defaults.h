#pragma once
// What the designer creates: new templates, bands and objects with unique names.
#include <QString>

#include "reporting/report_template.h"

namespace orv::reporting {

// A new template: A4 portrait, 10 mm margins, Arial 10, with a page header, a master data
// band and a page footer.
ReportTemplate NewTemplate();
// A band of `kind` named "<Kind><n>" with the first n free in `t`, and a height that suits it.
Band NewBand(BandKind kind, const ReportTemplate& t);
// An object of `kind` with a free name ("Memo<n>", "Line<n>"...), the template's default font
// and a size that suits it, at (0, 0).
ReportObject NewObject(ObjectKind kind, const ReportTemplate& t);
// The first "<prefix><n>" (n from 1) that no band or object of `t` is named (any letter case).
QString FreeName(const ReportTemplate& t, const QString& prefix);
// Where a new band of `kind` goes among `page`'s bands: after band `after` when given (-1:
// none), but page headers first, page footers last.
int InsertBandIndex(const PageTemplate& page, BandKind kind, int after);

}  // namespace orv::reporting
