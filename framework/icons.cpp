/*
 * Paints each toolbar glyph with QPainter on a 24-unit grid and wraps it in a QIcon. MakeIcon
 * renders the same drawing twice, at 24 and 48 pixels, so the icon has a sharp image for normal
 * and double-density screens. Draw picks the shapes for each glyph, starting every glyph from one
 * ink pen. The small helpers draw the shared parts: the sheet, badge, magnifier, triangle and
 * arrow.
 */
#include "framework/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orv::framework {

namespace {

const QColor kInk(0x33, 0x41, 0x55);
const QColor kBlue(0x25, 0x74, 0xd4);
const QColor kRed(0xd0, 0x3b, 0x36);
const QColor kGreen(0x1d, 0x83, 0x48);
const QColor kOrange(0xe0, 0x7b, 0x1a);
const QColor kPaper(0xff, 0xff, 0xff);

// A sheet of paper with a folded corner, in the 24-unit icon grid.
void Sheet(QPainter& p, QRectF r = QRectF(5, 2.5, 14, 19)) {
  // The path cuts the top-right corner by 4 units, and the two lines drawn after the fill mark the
  // fold; the brush is left empty for the caller.
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 4, r.top());
  path.lineTo(r.right(), r.top() + 4);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setBrush(kPaper);
  p.drawPath(path);
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(r.right() - 4, r.top()), QPointF(r.right() - 4, r.top() + 4));
  p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.right(), r.top() + 4));
}

// A badge with a short label across the lower part of a sheet.
void Badge(QPainter& p, const QColor& c, const QString& label) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // The badge spans nearly the full 24-unit width from y 12 to 21, wider than the sheet, and the
  // label is centred in that same rectangle in 7-pixel bold white.
  p.drawRoundedRect(QRectF(2, 12, 20, 9), 1.5, 1.5);
  QFont f = p.font();
  f.setPixelSize(7);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 12, 20, 9), Qt::AlignCenter, label);
}

void Magnifier(QPainter& p, QPointF c, double r) {
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawEllipse(c, r, r);
  p.setBrush(Qt::NoBrush);
  QPen pen = p.pen();
  pen.setWidthF(3);
  p.setPen(pen);
  // The handle starts at 0.72 r along the diagonal, just past the rim at about 0.707 r: with r 6.5
  // at (10, 10) it runs from (14.68, 14.68) to (20.4, 20.4).
  p.drawLine(c + QPointF(r * 0.72, r * 0.72), c + QPointF(r * 1.6, r * 1.6));
  // The width goes back to 1.6, the stroke Draw starts from, so any later strokes of the glyph are
  // not 3 wide.
  pen.setWidthF(1.6);
  p.setPen(pen);
}

void Triangle(QPainter& p, double x, bool left) {
  QPolygonF t;
  // x is the left edge; the triangle spans x to x + 7 and y 6 to 18, pointing left with its tip at
  // (x, 12) or right with its tip at (x + 7, 12).
  if (left) t << QPointF(x + 7, 6) << QPointF(x, 12) << QPointF(x + 7, 18);
  else t << QPointF(x, 6) << QPointF(x + 7, 12) << QPointF(x, 18);
  // The triangle is filled in ink and outlined in the caller's pen; the brush is emptied again
  // afterwards.
  p.setBrush(kInk);
  p.drawPolygon(t);
  p.setBrush(Qt::NoBrush);
}

void Arrow(QPainter& p, bool redo) {
  QPainterPath path;
  // Undo curves from the lower right towards the left with its head at x 3; redo mirrors it around
  // x 12, with its head at x 14.
  if (!redo) {
    path.moveTo(19, 18);
    path.cubicTo(19, 9, 13, 7, 7, 9);
    p.drawPath(path);
    Triangle(p, 3, true);
  } else {
    path.moveTo(5, 18);
    path.cubicTo(5, 9, 11, 7, 17, 9);
    p.drawPath(path);
    Triangle(p, 14, false);
  }
}

void Draw(QPainter& p, Glyph g) {
  // Every glyph starts from this round-capped 1.6 ink pen; cases that change the pen for one part
  // set it back to this pen before drawing on.
  QPen pen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  switch (g) {
    case Glyph::Print:
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 3, 10, 6));
      p.setBrush(QColor(0xd5, 0xdb, 0xe3));
      p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 14, 10, 7));
      p.setPen(QPen(kBlue, 1.2));
      p.drawLine(QPointF(9, 17), QPointF(15, 17));
      break;
    case Glyph::PageSetup:
      Sheet(p);
      p.setPen(QPen(kBlue, 1.2, Qt::DashLine));
      p.drawRect(QRectF(7.5, 8, 9, 11));
      break;
    case Glyph::Open:
      p.setBrush(QColor(0xf4, 0xc2, 0x4f));
      p.drawRoundedRect(QRectF(2.5, 5, 19, 15), 1.5, 1.5);
      p.setBrush(QColor(0xfb, 0xdc, 0x84));
      p.drawPolygon(QPolygonF({QPointF(4.5, 10), QPointF(22.5, 10), QPointF(20.5, 20), QPointF(2.5, 20)}));
      break;
    case Glyph::Save:
    case Glyph::SaveAs:
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
      p.setPen(Qt::NoPen);
      p.setBrush(kPaper);
      p.drawRect(QRectF(7, 4, 10, 6));
      p.drawRect(QRectF(6, 13, 12, 7));
      // SaveAs is Save plus an orange stroke across the lower right corner.
      if (g == Glyph::SaveAs) {
        p.setPen(QPen(kOrange, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13, 21), QPointF(22, 12));
      }
      break;
    case Glyph::New:
      Sheet(p);
      p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 10), QPointF(12, 18));
      p.drawLine(QPointF(8, 14), QPointF(16, 14));
      break;
    case Glyph::ExportPdf: Sheet(p); Badge(p, kRed, "PDF"); break;
    case Glyph::ExportXls: Sheet(p); Badge(p, kGreen, "XLS"); break;
    case Glyph::ExportXml: Sheet(p); Badge(p, kOrange, "XML"); break;
    case Glyph::Mail:
      p.setBrush(kPaper);
      p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 1.5, 1.5);
      p.drawPolyline(QPolygonF({QPointF(3, 6.5), QPointF(12, 13), QPointF(21, 6.5)}));
      break;
    case Glyph::ZoomIn:
    case Glyph::ZoomOut:
    case Glyph::Find:
      Magnifier(p, QPointF(10, 10), 6.5);
      // Find is the bare magnifier; both zoom glyphs add a minus, and ZoomIn adds a vertical
      // stroke that makes it a plus.
      if (g != Glyph::Find) {
        p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (g == Glyph::ZoomIn) p.drawLine(QPointF(10, 7), QPointF(10, 13));
      }
      break;
    case Glyph::FitWidth:
      Sheet(p);
      p.setPen(QPen(kBlue, 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(7.5, 13), QPointF(16.5, 13));
      p.drawPolyline(QPolygonF({QPointF(9.5, 11), QPointF(7.5, 13), QPointF(9.5, 15)}));
      p.drawPolyline(QPolygonF({QPointF(14.5, 11), QPointF(16.5, 13), QPointF(14.5, 15)}));
      break;
    case Glyph::FitPage:
      Sheet(p);
      p.setPen(QPen(kBlue, 1.4));
      p.drawRect(QRectF(8, 8, 8, 10));
      break;
    case Glyph::Outline:
      for (int i = 0; i < 3; ++i) {
        // Three rows sit at y 5, 12 and 19: the first square at x 3 and the two below it indented
        // to x 8.
        const double y = 5 + i * 7;
        const double x = i == 0 ? 3 : 8;
        p.setBrush(i == 0 ? kBlue : kInk);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(x, y - 1.5, 3, 3));
        p.setPen(pen);
        p.drawLine(QPointF(x + 5, y), QPointF(21, y));
      }
      // The connector drops from under the first square at x 4.5 and branches at y 12 and 19 to x
      // 7, one unit short of the indented squares.
      p.drawLine(QPointF(4.5, 7), QPointF(4.5, 19));
      p.drawLine(QPointF(4.5, 12), QPointF(7, 12));
      p.drawLine(QPointF(4.5, 19), QPointF(7, 19));
      break;
    case Glyph::First:
      p.setPen(QPen(kInk, 2.4));
      p.drawLine(QPointF(6, 6), QPointF(6, 18));
      // The ink pen is restored so the triangle's outline is not drawn 2.4 wide.
      p.setPen(pen);
      Triangle(p, 9, true);
      break;
    case Glyph::Prior: Triangle(p, 8.5, true); break;
    case Glyph::Next: Triangle(p, 8.5, false); break;
    case Glyph::Last:
      Triangle(p, 8, false);
      p.setPen(QPen(kInk, 2.4));
      p.drawLine(QPointF(18, 6), QPointF(18, 18));
      break;
    case Glyph::Close:
    case Glyph::Delete:
      p.setPen(QPen(g == Glyph::Delete ? kRed : kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case Glyph::Undo: Arrow(p, false); break;
    case Glyph::Redo: Arrow(p, true); break;
    case Glyph::Text: {
      p.setBrush(kPaper);
      p.drawRect(QRectF(3, 3, 18, 18));
      QFont f = p.font();
      f.setPixelSize(15);
      f.setBold(true);
      p.setFont(f);
      p.setPen(kBlue);
      p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, "A");
      break;
    }
    case Glyph::Line:
      p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 20), QPointF(20, 4));
      break;
    case Glyph::Rectangle:
      p.setBrush(QColor(0xcf, 0xe2, 0xf8));
      p.drawRect(QRectF(3.5, 6, 17, 12));
      break;
    case Glyph::Ellipse:
      p.setBrush(QColor(0xcf, 0xe2, 0xf8));
      p.drawEllipse(QRectF(3, 5.5, 18, 13));
      break;
    case Glyph::Picture:
      p.setBrush(kPaper);
      p.drawRect(QRectF(3, 4, 18, 16));
      p.setBrush(kGreen);
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({QPointF(4, 19), QPointF(10, 11), QPointF(14, 16), QPointF(16, 13.5), QPointF(20, 19)}));
      p.setBrush(kOrange);
      p.drawEllipse(QPointF(16, 8.5), 2, 2);
      break;
    case Glyph::Band:
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawRect(QRectF(3, 4, 18, 4));
      p.setBrush(QColor(0xcf, 0xe2, 0xf8));
      p.drawRect(QRectF(3, 8, 18, 5));
      p.setBrush(kOrange);
      p.drawRect(QRectF(3, 14, 18, 3));
      p.setBrush(QColor(0xfd, 0xe3, 0xc4));
      p.drawRect(QRectF(3, 17, 18, 3.5));
      break;
    case Glyph::Preview:
      Sheet(p, QRectF(3, 2.5, 13, 18));
      Magnifier(p, QPointF(15, 14), 4.5);
      break;
    case Glyph::Expression: {
      QFont f = p.font();
      f.setPixelSize(15);
      f.setItalic(true);
      f.setBold(true);
      p.setFont(f);
      p.setPen(kBlue);
      p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "fx");
      break;
    }
  }
}

}  // namespace

QIcon MakeIcon(Glyph g) {
  QIcon icon;
  for (int scale : {1, 2}) {
    // Each pass draws in 24 units: scale 2 paints a 48-pixel pixmap, and its device pixel ratio of
    // 2 makes it count as 24 logical pixels, so the icon uses it on double-density screens.
    QPixmap pm(24 * scale, 24 * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    Draw(p, g);
    p.end();
    pm.setDevicePixelRatio(scale);
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace orv::framework
