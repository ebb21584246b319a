#pragma once
// Where the designer draws a page: the paper, and for each band a caption strip above its
// body. Bodies are as tall as the bands (in mm at the zoom); captions have a fixed pixel
// height so they stay readable at every zoom. Shared by painting and mouse hit tests.
#include <vector>

#include <QPointF>
#include <QRectF>

#include "reporting/report_template.h"

namespace orv::reporting {

struct BandGeometry {
  QRectF caption;  // widget pixels
  QRectF body;
};

class DesignGeometry {
 public:
  static constexpr double kMargin = 24;       // pixels around the paper
  static constexpr double kCaption = 18;      // caption strip height in pixels
  static constexpr double kBandGap = 6;       // pixels between a body and the next caption

  // Lays out `page` at `pxPerMm` in a widget `widgetWidth` pixels wide (paper centred).
  DesignGeometry(const PageTemplate& page, double pxPerMm, double widgetWidth);

  double pxPerMm() const { return px_; }
  const QRectF& paper() const { return paper_; }   // grows when the bands need more room
  const QRectF& printable() const { return printable_; }  // inside the margins
  const std::vector<BandGeometry>& bands() const { return bands_; }
  // Pixels of object `o` on band `band` (a line's box may have a negative size).
  QRectF ObjectRect(int band, const ReportObject& o) const;
  // Millimetres from band `band`'s top-left of the widget point `p`.
  QPointF ToBandMm(int band, QPointF p) const;
  // The band whose caption or body row contains `y` (the gap below a body counts), or -1.
  int BandAtY(double y) const;
  // The whole widget size needed.
  QSizeF contentSize() const;

 private:
  double px_;
  QRectF paper_, printable_;
  std::vector<BandGeometry> bands_;
};

}  // namespace orv::reporting
