#pragma once
// Prepared reports saved from the preview and opened again later, without the data they came
// from. Binary, versioned: magic "ORVPREP\0", format version, payload length, a 64-bit FNV-1a
// hash of the payload, then the zlib-compressed payload. Extension ".orp".
#include <QByteArray>
#include <QString>

#include "reporting/prepared_report.h"

namespace orv::reporting {

constexpr int kPreparedFormatVersion = 1;

// The file bytes of `r`.
QByteArray SerializePrepared(const PreparedReport& r);
// Reads file bytes (`origin` names them in messages). Throws ReportError for a damaged,
// truncated, foreign or newer file; every index in the result is checked.
PreparedReport ParsePrepared(const QByteArray& bytes, const QString& origin);
// Writes `r` to `path` through a temporary file renamed over it; throws ReportError on
// failure and leaves any older file untouched.
void SavePrepared(const PreparedReport& r, const QString& path);
// Reads `path`; throws ReportError when it cannot be read or is not a valid prepared report.
PreparedReport LoadPrepared(const QString& path);

}  // namespace orv::reporting
