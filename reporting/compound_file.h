#pragma once
// A minimal OLE2 compound file (version 3, 512-byte sectors) holding one stream, as the
// Excel 97-2003 ".xls" format wraps its "Workbook" stream.
#include <QByteArray>
#include <QString>

namespace orv::reporting {

// The compound file bytes with a single stream `name` holding `data`. Streams below the
// 4096-byte mini-stream cutoff are padded with zeros so they live in regular sectors.
QByteArray BuildCompoundFile(const QString& name, QByteArray data);

}  // namespace orv::reporting
