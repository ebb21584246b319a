/*
 * Computes the caption band's geometry, hit zones and colours as pure functions over Edges, whose
 * right and bottom are exclusive, and paints the band with them. DrawDockCaption paints inside
 * PaintedBand and places the pin, icon and caption with the same PinRect, IconSide and TextRect
 * helpers that can be checked on their own.
 */
#include "framework/dock_caption_band.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <algorithm>

namespace orv::framework {

int GrabberSize(int menuButtonHeight) { return menuButtonHeight + 4; }

Edges AdjustDockRect(Edges r, int grabber) {
  r.top += grabber;
  return r;
}

// The band keeps one pixel clear at the top and bottom and three at the right: a frame {0, 0, 200,
// 300} with grabber 20 gives {0, 1, 197, 19}.
Edges CaptionBandRect(const Edges& r, int grabber) { return Edges{r.left, r.top + 1, r.right - 3, r.top + grabber - 1}; }

Edges PinRect(const Edges& band) {
  const int height = band.bottom - band.top;
  // A band 18 high, with top 1 and right 197, gives side 10, top 1 + 4 = 5 and the square {187, 5,
  // 197, 15}; an odd height difference rounds the offset down.
  const int side = height - 8;
  const int top = band.top + (height - side) / 2;
  return Edges{band.right - side, top, band.right, top + side};
}

int DockCaptionHitTest(const Edges& band, const QPoint& pos, TDockCaptionPinButton pin) {
  const bool inside = pos.x() >= band.left && pos.x() < band.right && pos.y() >= band.top && pos.y() < band.bottom;
  if (!inside) return kHitOutside;
  if (pin == TDockCaptionPinButton::dcpbNone) return kHitCaption;
  // The pin's square widened to the band's full height, and one pixel to the right.
  const Edges p = PinRect(band);
  // The test reaches p.right itself, one past the square's exclusive edge.
  const bool onPin = pos.x() >= p.left && pos.x() < p.right + 1 && pos.y() >= band.top && pos.y() < band.bottom;
  return onPin ? kHitPin : kHitCaption;
}

int HitCode(int hit, int current) {
  switch (hit) {
    case kHitCaption:
      return kHitCodeCaption;
    case kHitClose:
      return kHitCodeClose;
    case kHitPin:
      return current;
    default:
      return -1;
  }
}

QColor Lighten(const QColor& c, int amount) {
  // Integer arithmetic truncates: a channel of 100 lightened by 22 gives 100 + 155 * 22 / 100 =
  // 134.
  auto up = [&](int v) { return v + (255 - v) * amount / 100; };
  return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor Darken(const QColor& c, int amount) {
  auto down = [&](int v) { return v * (100 - amount) / 100; };
  return QColor(down(c.red()), down(c.green()), down(c.blue()));
}

TParentFormState BandColors(bool focused, const QPalette& palette) {
  TParentFormState s;
  s.Focused = focused;
  if (focused) {
    s.StartColor = palette.color(QPalette::Active, QPalette::Highlight);  // the active window border
    s.EndColor = Lighten(s.StartColor, 22);
  } else {
    const QColor face = palette.color(QPalette::Button);
    s.StartColor = Lighten(face, 5);
    s.EndColor = Lighten(face, 15);
  }
  s.FontColor = palette.color(QPalette::ButtonText);
  return s;
}

Edges PaintedBand(const Edges& band) { return Edges{band.left, band.top + 1, band.right, band.bottom}; }

std::vector<QPoint> OutlinePoints(const Edges& b) {
  const int L = b.left, T = b.top, R = b.right, B = b.bottom;
  // Each corner is cut by two pixels; the left side runs at left + 1 and the top and bottom start
  // at left + 3, leaving room for the line painted at left + 2.
  return {{L + 3, T}, {R - 2, T}, {R, T + 2}, {R, B - 2}, {R - 2, B}, {L + 3, B}, {L + 1, B - 2}, {L + 1, T + 2}, {L + 3, T}};
}

int IconSide(const Edges& painted) { return painted.bottom - painted.top - 3; }

Edges TextRect(const Edges& painted, bool hasIcon, TDockCaptionPinButton pin) {
  Edges t = painted;
  if (pin != TDockCaptionPinButton::dcpbNone) t.right = PinRect(painted).right - 2;
  t.left += 6;
  if (hasIcon) t.left += IconSide(painted) + 6;
  return t;
}

void DrawDockCaption(QPainter& painter, const Edges& band, const TParentFormState& state, TDockCaptionPinButton pin) {
  painter.save();
  const Edges b = PaintedBand(band);
  const int L = b.left, T = b.top, R = b.right, B = b.bottom;
  painter.setPen(QPen(state.StartColor, 1));
  painter.drawLine(L + 2, T + 2, L + 2, B - 1);
  QLinearGradient gradient(0, T, 0, B);
  gradient.setColorAt(0, state.StartColor);
  gradient.setColorAt(1, state.EndColor);
  // A QRect built from two points includes both, so the fill ends at R - 1 and B - 1, inside the
  // band's exclusive edges.
  painter.fillRect(QRect(QPoint(L + 3, T), QPoint(R - 1, B - 1)), gradient);
  painter.setPen(QPen(Darken(state.StartColor, 20), 1));
  const std::vector<QPoint> outline = OutlinePoints(b);
  painter.drawPolyline(outline.data(), static_cast<int>(outline.size()));

  if (pin != TDockCaptionPinButton::dcpbNone) {
    Edges p = PinRect(b);
    // The up pin is drawn one pixel lower and four further left than the square, as its strokes
    // reach x + 9 rather than the down pin's x + 7.
    if (pin == TDockCaptionPinButton::dcpbUp) p.top += 1, p.left -= 4;
    const int x = p.left, y = p.top;
    painter.setPen(QPen(state.FontColor, 1));
    // Each stroke stops one pixel short of its end, toward its start: line(x + 1, y + 5, x + 1, y
    // + 1) covers y + 5 up to y + 2.
    auto line = [&](int x1, int y1, int x2, int y2) { painter.drawLine(x1, y1, x2 - (x2 > x1) + (x2 < x1), y2 - (y2 > y1) + (y2 < y1)); };
    if (pin == TDockCaptionPinButton::dcpbDown) {
      line(x + 1, y + 5, x + 1, y + 1), line(x + 1, y + 1, x + 5, y + 1), line(x + 5, y + 1, x + 5, y + 6);
      line(x, y + 6, x + 7, y + 6), line(x + 4, y + 2, x + 4, y + 6), line(x + 3, y + 7, x + 3, y + 11);
    } else {
      line(x + 4, y + 1, x + 9, y + 1), line(x + 9, y + 1, x + 9, y + 5), line(x + 9, y + 5, x + 3, y + 5);
      line(x + 3, y, x + 3, y + 7), line(x + 4, y + 4, x + 9, y + 4), line(x, y + 3, x + 3, y + 3);
    }
  }

  const bool hasIcon = !state.Icon.isNull();
  const Edges text = TextRect(b, hasIcon, pin);
  if (hasIcon) {
    const int s = IconSide(b);
    // The icon sits 6 in from the left, the same offset TextRect starts from before it adds the
    // icon's side and 6 more.
    painter.drawPixmap(L + 6, T + 2, state.Icon.pixmap(s, s));
  }
  if (!state.Caption.isEmpty()) {
    QFont font = painter.font();
    font.setBold(state.Focused);
    painter.setFont(font);
    painter.setPen(state.FontColor);
    const QRect r = text.rect();
    const QString shown = QFontMetrics(font).elidedText(state.Caption, Qt::ElideRight, std::max(0, r.width()));
    painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
  }
  painter.restore();
}

}  // namespace orv::framework
