#include "reporting/ui/object_painter.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "reporting/text_metrics.h"

namespace orv::reporting {

namespace {

const QColor kGuide(0xa0, 0xa8, 0xb4);   // bounds of objects that print no frame
const QColor kPlaceholder(0x55, 0x65, 0x78);

QPen PenOf(const QColor& c, double widthMm, double pxPerMm) {
  QPen pen(c);
  pen.setWidthF(std::max(1.0, widthMm * pxPerMm));
  return pen;
}

void Guide(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kGuide, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.normalized().adjusted(0.5, 0.5, -0.5, -0.5));
}

void PaintFrame(QPainter& p, const TextStyle& s, const QRectF& r, double pxPerMm) {
  if (!s.frame.any()) return Guide(p, r);
  p.setPen(PenOf(s.frame.color, s.frame.width, pxPerMm));
  if (s.frame.left) p.drawLine(r.topLeft(), r.bottomLeft());
  if (s.frame.top) p.drawLine(r.topLeft(), r.topRight());
  if (s.frame.right) p.drawLine(r.topRight(), r.bottomRight());
  if (s.frame.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
}

void Placeholder(QPainter& p, const QRectF& r, const QString& label, double zoom) {
  p.setPen(QPen(kPlaceholder, 1, Qt::DashLine));
  p.setBrush(QColor(0xf3, 0xf6, 0xfa));
  p.drawRect(r);
  QFont f = p.font();
  f.setPointSizeF(std::max(6.0, 9 * zoom));
  p.setFont(f);
  p.setPen(kPlaceholder);
  p.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, label);
}

}  // namespace

const QImage& ObjectPainter::Decoded(const QByteArray& bytes) {
  const size_t key = qHash(bytes);
  auto it = images_.find(key);
  if (it == images_.end()) {
    if (images_.size() > 32) images_.clear();
    QImage img;
    img.loadFromData(bytes);
    it = images_.insert(key, img);
  }
  return *it;
}

void ObjectPainter::Paint(QPainter& p, const ReportObject& o, const QRectF& rect, double pxPerMm,
                          double zoom) {
  const TextStyle& s = o.style;
  p.save();
  switch (o.kind) {
    case ObjectKind::Text: {
      if (s.fill.isValid()) p.fillRect(rect, s.fill);
      QFont f = MakeFont(s.font);
      f.setPointSizeF(std::max(1.0, s.font.size * zoom));
      f.setHintingPreference(QFont::PreferDefaultHinting);
      p.setFont(f);
      p.setPen(s.color);
      const QRectF inner = rect.adjusted(kTextPadX * pxPerMm, kTextPadY * pxPerMm,
                                         -kTextPadX * pxPerMm, -kTextPadY * pxPerMm);
      p.setClipRect(rect.adjusted(-1, -1, 1, 1));
      p.drawText(inner, TextFlags(s), o.text);
      p.setClipping(false);
      PaintFrame(p, s, rect, pxPerMm);
      break;
    }
    case ObjectKind::Line:
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(PenOf(s.color, s.frame.width, pxPerMm));
      p.drawLine(rect.topLeft(), rect.bottomRight());
      break;
    case ObjectKind::Shape:
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(PenOf(s.color, s.frame.width, pxPerMm));
      p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
      if (o.shape == ShapeKind::Ellipse) p.drawEllipse(rect);
      else p.drawRect(rect);
      break;
    case ObjectKind::Picture: {
      const QImage& img = o.image.isEmpty() ? QImage() : Decoded(o.image);
      if (img.isNull()) {
        Placeholder(p, rect, QCoreApplication::translate("ObjectPainter", "Picture"), zoom);
      } else {
        QRectF target = rect;
        if (o.keepAspect) target.setSize(QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, img);
        Guide(p, rect);
      }
      break;
    }
    case ObjectKind::Chart: {
      const char* kinds[] = {"Bar chart", "Line chart", "Pie chart"};
      Placeholder(p, rect, QString("%1\n%2: %3 by %4").arg(QCoreApplication::translate("ObjectPainter", kinds[int(o.chart)]), o.dataset,
                                                          o.valueField, o.categoryField), zoom);
      break;
    }
    case ObjectKind::CrossTab:
      Placeholder(p, rect, QCoreApplication::translate("ObjectPainter", "Cross table\n%1: %2 by %3 and %4")
                               .arg(o.dataset, o.cellField, o.rowField, o.columnField), zoom);
      break;
  }
  p.restore();
}

}  // namespace orv::reporting
