#pragma once
// A minimal OLE2 compound file (version 3, 512-byte sectors) holding one stream, as the
// Excel 97-2003 ".xls" format wraps its "Workbook" stream.
#include <QByteArray>
#include <QString>

namespace orv::reporting {

// The compound file bytes with a single stream `name` holding `data`. Streams below the
// 4096-byte mini-stream cutoff are padded with zeros so they live in regular sectors.
QByteArray BuildCompoundFile(const QString& name, const QByteArray& data);

// The same file written piece by piece, for a stream too large to hold: the bytes before a
// stream of `streamSize` bytes (header, FAT, directory), then the stream's own bytes, then
// CompoundFileTail(streamSize) zero bytes.
QByteArray CompoundFileHead(const QString& name, qsizetype streamSize);
qsizetype CompoundFileTail(qsizetype streamSize);

}  // namespace orv::reporting
