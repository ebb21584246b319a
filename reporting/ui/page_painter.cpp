#include "reporting/ui/page_painter.h"

#include <algorithm>

#include <QPaintDevice>
#include <QPainter>

#include "reporting/text_metrics.h"

namespace orv::reporting {

namespace {

constexpr double kLayoutDpi = 600;
constexpr double kLayoutPx = kLayoutDpi / 25.4;  // layout pixels per mm

// A pen `widthMm` wide in layout pixels; at least one device pixel so thin frames stay visible.
QPen PenOf(const QColor& c, double widthMm, double pxPerMm) {
  QPen pen(c);
  if (widthMm * pxPerMm < 1.0) {
    pen.setWidth(0);  // cosmetic: one device pixel
  } else {
    pen.setWidthF(widthMm * kLayoutPx);
  }
  return pen;
}

}  // namespace

PagePainter::PagePainter(const PreparedReport& r) : r_(r) { images_.resize(r.pictures.size()); }

const QFont& PagePainter::FontFor(int style, int deviceDpi) {
  if (deviceDpi != fontDpi_ || fonts_.size() != r_.styles.size()) {
    fonts_.clear();
    fontDpi_ = deviceDpi;
    for (const TextStyle& s : r_.styles) {
      QFont f = MakeFont(s.font);
      // Point sizes resolve against the device's dpi; size them for 600 dpi layout units.
      f.setPointSizeF(s.font.size * kLayoutDpi / std::max(1, deviceDpi));
      fonts_.push_back(f);
    }
  }
  return fonts_[style];
}

void PagePainter::Paint(QPainter& p, int index, double pxPerMm) {
  if (index < 0 || static_cast<size_t>(index) >= r_.pages.size()) return;
  p.save();
  // Boxes and frames stay crisp and abutting fills leave no seams; curves are smoothed.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.scale(pxPerMm / kLayoutPx, pxPerMm / kLayoutPx);
  for (const DrawItem& it : r_.pages[index].items) PaintItem(p, it, pxPerMm);
  p.restore();
}

void PagePainter::PaintItem(QPainter& p, const DrawItem& it, double pxPerMm) {
  if (it.style < 0 || static_cast<size_t>(it.style) >= r_.styles.size()) return;
  const TextStyle& s = r_.styles[it.style];
  const QRectF rect(it.x * kLayoutPx, it.y * kLayoutPx, it.w * kLayoutPx, it.h * kLayoutPx);
  switch (it.kind) {
    case ItemKind::Text: {
      if (s.fill.isValid()) p.fillRect(rect, s.fill);
      if (!it.text.isEmpty()) {
        const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
        p.setFont(FontFor(it.style, dpi));
        p.setPen(s.color);
        const QRectF inner = rect.adjusted(kTextPadX * kLayoutPx, kTextPadY * kLayoutPx,
                                           -kTextPadX * kLayoutPx, -kTextPadY * kLayoutPx);
        p.drawText(inner, TextFlags(s), it.text);
      }
      if (s.frame.any()) {
        p.setPen(PenOf(s.frame.color, s.frame.width, pxPerMm));
        if (s.frame.left) p.drawLine(rect.topLeft(), rect.bottomLeft());
        if (s.frame.top) p.drawLine(rect.topLeft(), rect.topRight());
        if (s.frame.right) p.drawLine(rect.topRight(), rect.bottomRight());
        if (s.frame.bottom) p.drawLine(rect.bottomLeft(), rect.bottomRight());
      }
      break;
    }
    case ItemKind::Line:
      p.setRenderHint(QPainter::Antialiasing, it.w != 0 && it.h != 0);
      p.setPen(PenOf(s.color, s.frame.width, pxPerMm));
      p.drawLine(rect.topLeft(), rect.topLeft() + QPointF(rect.width(), rect.height()));
      p.setRenderHint(QPainter::Antialiasing, false);
      break;
    case ItemKind::Rect:
    case ItemKind::Ellipse:
    case ItemKind::Pie:
      p.setPen(PenOf(s.color, s.frame.width, pxPerMm));
      p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
      p.setRenderHint(QPainter::Antialiasing, it.kind != ItemKind::Rect);
      if (it.kind == ItemKind::Rect) {
        p.drawRect(rect);
      } else if (it.kind == ItemKind::Ellipse) {
        p.drawEllipse(rect);
      } else {
        p.drawPie(rect, static_cast<int>(it.startAngle * 16), static_cast<int>(it.spanAngle * 16));
      }
      p.setBrush(Qt::NoBrush);
      p.setRenderHint(QPainter::Antialiasing, false);
      break;
    case ItemKind::Picture: {
      if (it.picture < 0 || static_cast<size_t>(it.picture) >= images_.size()) break;
      QImage& img = images_[it.picture];
      if (img.isNull()) img.loadFromData(r_.pictures[it.picture]);
      if (img.isNull()) break;  // undecodable bytes draw nothing
      QRectF target = rect;
      target.setSize(QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio));
      p.drawImage(target, img);
      break;
    }
  }
}

}  // namespace orv::reporting
