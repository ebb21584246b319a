#include "reporting/ui/design_geometry.h"

#include <algorithm>

namespace orv::reporting {

DesignGeometry::DesignGeometry(const PageTemplate& page, double pxPerMm, double widgetWidth)
    : px_(pxPerMm) {
  const double w = page.width() * px_;
  const double x = std::max(kMargin, (widgetWidth - w) / 2);
  const double left = x + page.marginLeft * px_;
  const double right = x + w - page.marginRight * px_;
  const double bandWidth = std::max(right - left, 10.0);
  double y = kMargin + page.marginTop * px_;
  for (const Band& b : page.bands) {
    BandGeometry g;
    g.caption = QRectF(left, y, bandWidth, kCaption);
    g.body = QRectF(left, y + kCaption, bandWidth, std::max(0.0, b.height) * px_);
    y = g.body.bottom() + kBandGap;
    bands_.push_back(g);
  }
  const double height = std::max(page.height() * px_, y - kMargin + page.marginBottom * px_);
  paper_ = QRectF(x, kMargin, w, height);
  printable_ = QRectF(left, kMargin + page.marginTop * px_, bandWidth,
                      height - (page.marginTop + page.marginBottom) * px_);
}

QRectF DesignGeometry::ObjectRect(int band, const ReportObject& o) const {
  const QRectF& body = bands_[band].body;
  return QRectF(body.left() + o.left * px_, body.top() + o.top * px_, o.width * px_,
                o.height * px_);
}

QPointF DesignGeometry::ToBandMm(int band, QPointF p) const {
  const QRectF& body = bands_[band].body;
  return QPointF((p.x() - body.left()) / px_, (p.y() - body.top()) / px_);
}

int DesignGeometry::BandAtY(double y) const {
  for (size_t i = 0; i < bands_.size(); ++i)
    if (y >= bands_[i].caption.top() && y < bands_[i].body.bottom() + kBandGap)
      return static_cast<int>(i);
  return -1;
}

QSizeF DesignGeometry::contentSize() const {
  return QSizeF(paper_.width() + 2 * kMargin, paper_.bottom() + kMargin);
}

}  // namespace orv::reporting
