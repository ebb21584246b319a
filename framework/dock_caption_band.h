#pragma once
// The caption band of a docked window: a gradient band with a thin frame with cut corners, the
// window's icon and its caption, bold while the window holds the focus. The geometry and
// colours are pure functions of the band and the state, so they can be checked as tables; the
// painting follows them step by step.
#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace orv::framework {

// A band's edges as a window system gives them: right and bottom exclusive.
struct Edges {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Edges&) const = default;
  QRect rect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
};

enum class TDockCaptionPinButton { dcpbNone, dcpbUp, dcpbDown };

// What the drawer paints: the docked window's state.
struct TParentFormState {
  QString Caption;
  QColor StartColor, EndColor, FontColor;
  bool Focused = false;
  QIcon Icon;  // null: none
};

// Hit-test results of DockCaptionHitTest.
enum CaptionHit : int { kHitOutside = 0, kHitCaption = 1, kHitClose = 2, kHitPin = 3 };
// The window codes a caption hit answers with: the title bar (2) and the close button (20).
inline constexpr int kHitCodeCaption = 2;
inline constexpr int kHitCodeClose = 20;

// The band's height: the menu-bar button height plus 4.
int GrabberSize(int menuButtonHeight);
// The docked window's rectangle below its band: the top edge moved down by `grabber`.
Edges AdjustDockRect(Edges r, int grabber);
// The band of a docked window's frame rectangle `r`.
Edges CaptionBandRect(const Edges& r, int grabber);
// The pin button's square: side band height - 8, at the band's right edge, 4 below its top.
Edges PinRect(const Edges& band);
// Where `pos` lies on `band` (kHitOutside, kHitCaption or kHitPin; never kHitClose).
int DockCaptionHitTest(const Edges& band, const QPoint& pos, TDockCaptionPinButton pin);
// The window code a zone's caption hit answers (nullopt-like -1 for outside; `current` for the pin).
int HitCode(int hit, int current);

// Lighter by `amount` percent of the way to white; darker by `amount` percent of the way to black.
QColor Lighten(const QColor& c, int amount);
QColor Darken(const QColor& c, int amount);
// The band's colours: focused, the active border colour and that lightened by 22; otherwise
// the button face lightened by 5 and by 15; the text in the button-text colour.
TParentFormState BandColors(bool focused, const QPalette& palette);

// The band after its top edge moved down by 1 (where the painting happens).
Edges PaintedBand(const Edges& band);
// The frame's closed outline (nine points, the first repeated last).
std::vector<QPoint> OutlinePoints(const Edges& painted);
// The icon's side: painted band height - 3.
int IconSide(const Edges& painted);
// Where the caption text goes: 6 pixels in, and past the icon and 6 more when there is one;
// its right edge stops 2 before the pin when there is a pin.
Edges TextRect(const Edges& painted, bool hasIcon, TDockCaptionPinButton pin);

// DrawDockCaption: paints `state` into `band` on `painter`.
void DrawDockCaption(QPainter& painter, const Edges& band, const TParentFormState& state, TDockCaptionPinButton pin);

}  // namespace orv::framework
