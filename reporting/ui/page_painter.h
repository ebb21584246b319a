#pragma once
// Draws prepared pages with a QPainter at any scale: the preview's screen, its page cache and
// the printer. Text is laid out at 600 dpi, as the preparation measured it, then scaled, so
// lines wrap the same way at every zoom.
#include <vector>

#include <QFont>
#include <QImage>

#include "reporting/prepared_report.h"

class QPainter;

namespace orv::reporting {

class PagePainter {
 public:
  // `r` must outlive the painter.
  explicit PagePainter(const PreparedReport& r);
  // Draws page `index` (no paper background) with the paper's top-left at the painter's
  // origin and `pxPerMm` device pixels per millimetre. Bad style or picture indexes draw nothing.
  void Paint(QPainter& p, int index, double pxPerMm);

 private:
  void PaintItem(QPainter& p, const DrawItem& it, double pxPerMm);
  const QFont& FontFor(int style, int deviceDpi);

  const PreparedReport& r_;
  int fontDpi_ = 0;  // device dpi the cached fonts were sized for
  std::vector<QFont> fonts_;
  std::vector<QImage> images_;
};

}  // namespace orv::reporting
