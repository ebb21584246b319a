#pragma once
// Reading and writing templates in the ".fr3" XML format described in reporting/README.md.
#include <QString>

#include "reporting/report_template.h"

namespace orv::reporting {

// The template in `path`; an empty template when the file does not exist. Throws ReportError
// "<path>:<line>: <reason>" for a malformed or unreadable file.
ReportTemplate LoadTemplate(const QString& path);
// Parses template XML (`origin` names it in messages). Throws ReportError like LoadTemplate.
ReportTemplate ParseTemplate(const QByteArray& xml, const QString& origin);
// Writes `t` to `path` through a temporary file renamed over it; throws ReportError on failure
// and leaves any older file untouched.
void SaveTemplate(const ReportTemplate& t, const QString& path);
// The XML text SaveTemplate writes.
QByteArray SerializeTemplate(const ReportTemplate& t);

}  // namespace orv::reporting
