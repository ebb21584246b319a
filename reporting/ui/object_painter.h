#pragma once
// Draws a template object as the designer shows it: texts with their [expressions] unevaluated,
// lines, shapes and pictures as they will print, charts and cross tables as labelled outlines.
#include <QHash>
#include <QImage>
#include <QRectF>

#include "reporting/report_object.h"

class QPainter;

namespace orv::reporting {

class ObjectPainter {
 public:
  // Draws `o` into `rect` (widget pixels); `zoom` is the scale of fonts (1.0: real size).
  void Paint(QPainter& p, const ReportObject& o, const QRectF& rect, double pxPerMm, double zoom);

 private:
  const QImage& Decoded(const QByteArray& bytes);
  QHash<size_t, QImage> images_;  // pictures decoded once, by a hash of their bytes
};

}  // namespace orv::reporting
