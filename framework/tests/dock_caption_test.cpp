// The caption band: its geometry and colours as tables, and the band painted on a dock widget's
// title bar, focused and unfocused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "framework/dock_caption.h"

namespace orv::framework {
namespace {

// Pure geometry helpers, checked on a frame from (10,20) to (210,420) with a grabber of 23.
TEST(DockCaptionBand, Geometry) {
  EXPECT_EQ(GrabberSize(19), 23);
  const Edges frame{10, 20, 210, 420};
  // Only the top moves: 20 + 23 = 43.
  EXPECT_EQ(AdjustDockRect(frame, 23), (Edges{10, 43, 210, 420}));
  const Edges band = CaptionBandRect(frame, 23);
  // Expected band: one pixel below the frame top, right edge 3 inside the frame, bottom one above
  // the adjusted top of 43.
  EXPECT_EQ(band, (Edges{10, 21, 207, 42}));
  EXPECT_EQ(PinRect(band), (Edges{194, 25, 207, 38}));  // side 21 - 8 = 13

  // The cases pin down the edges. Left and top are inclusive ((10,21) hits), while right 207 and
  // bottom 42 are exclusive. The pin counts only when it is shown, and (194,41), below PinRect's
  // bottom of 38, still hits it, so the pin's hit area spans the band's height.
  const struct {
    QPoint pos;
    TDockCaptionPinButton pin;
    int hit;
  } hits[] = {
      {{9, 30}, TDockCaptionPinButton::dcpbNone, kHitOutside},   {{10, 21}, TDockCaptionPinButton::dcpbNone, kHitCaption},
      {{206, 41}, TDockCaptionPinButton::dcpbNone, kHitCaption}, {{207, 30}, TDockCaptionPinButton::dcpbNone, kHitOutside},
      {{100, 42}, TDockCaptionPinButton::dcpbNone, kHitOutside}, {{200, 30}, TDockCaptionPinButton::dcpbNone, kHitCaption},
      {{200, 22}, TDockCaptionPinButton::dcpbDown, kHitPin},     {{193, 30}, TDockCaptionPinButton::dcpbDown, kHitCaption},
      {{194, 41}, TDockCaptionPinButton::dcpbUp, kHitPin},
  };
  for (const auto& h : hits) EXPECT_EQ(DockCaptionHitTest(band, h.pos, h.pin), h.hit) << h.pos.x() << "," << h.pos.y();
  // Caption and close map to fixed codes, the pin to the code passed in, and outside to -1.
  EXPECT_EQ(HitCode(kHitCaption, 7), kHitCodeCaption);
  EXPECT_EQ(HitCode(kHitClose, 7), kHitCodeClose);
  EXPECT_EQ(HitCode(kHitPin, 7), 7);
  EXPECT_EQ(HitCode(kHitOutside, 7), -1);

  // The painted band starts one pixel lower than the hit band (22 against 21).
  const Edges painted = PaintedBand(band);
  EXPECT_EQ(painted, (Edges{10, 22, 207, 42}));
  EXPECT_EQ(IconSide(painted), 17);
  EXPECT_EQ(TextRect(painted, false, TDockCaptionPinButton::dcpbNone).left, 16);
  // With an icon, the text moves right by the icon side plus a 6-pixel gap: 16 + 17 + 6 = 39.
  EXPECT_EQ(TextRect(painted, true, TDockCaptionPinButton::dcpbNone).left, 16 + 17 + 6);
  EXPECT_EQ(TextRect(painted, false, TDockCaptionPinButton::dcpbDown).right, 205);
  const std::vector<QPoint> outline = OutlinePoints(painted);
  // A closed outline: nine points, the last repeating the first.
  ASSERT_EQ(outline.size(), 9u);
  EXPECT_EQ(outline.front(), outline.back());
  EXPECT_EQ(outline[2], QPoint(207, 24));
}

TEST(DockCaptionBand, Colours) {
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 100, 200));
  palette.setColor(QPalette::Button, QColor(200, 200, 200));
  palette.setColor(QPalette::ButtonText, QColor(10, 20, 30));
  const TParentFormState focused = BandColors(true, palette), idle = BandColors(false, palette);
  EXPECT_EQ(focused.StartColor, QColor(0, 100, 200));
  // Worked: 0 + 0.22·255 ≈ 56, 100 + 0.22·155 ≈ 134, 200 + 0.22·55 ≈ 212.
  EXPECT_EQ(focused.EndColor, QColor(56, 134, 212));  // 22 % of the way to white
  // Idle colours come from Button (200) lightened slightly, not from Highlight.
  EXPECT_EQ(idle.StartColor, QColor(202, 202, 202));
  EXPECT_EQ(idle.EndColor, QColor(208, 208, 208));
  EXPECT_EQ(focused.FontColor, QColor(10, 20, 30));
  EXPECT_EQ(idle.FontColor, QColor(10, 20, 30));
  // Darkening by 20 scales each channel to 80 %: 100 becomes 80, 50 becomes 40, and 0 stays.
  EXPECT_EQ(Darken(QColor(100, 50, 0), 20), QColor(80, 40, 0));
}

// A main window with the dashboard-like dock and a field outside it.
struct Window {
  // main is a plain member, so its children (dock, edits, caption) are destroyed with the fixture;
  // the edits get their parents through setWidget and setCentralWidget.
  QMainWindow main;
  QDockWidget* dock = new QDockWidget(QStringLiteral("Reports"), &main);
  QLineEdit* inside = new QLineEdit;
  QLineEdit* outside = new QLineEdit;
  TOVDockCaption* caption = nullptr;
  Window() {
    dock->setWidget(inside);
    main.setCentralWidget(outside);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    // A grabber of 19 gives a caption height of 23, matching GrabberSize.
    caption = new TOVDockCaption(dock, 19);
    main.resize(400, 300);
    main.show();
    // Activated so the setFocus calls in the tests move real keyboard focus.
    QApplication::setActiveWindow(&main);
  }
  QImage Shot() {
    // Lets pending focus and paint events run before the grab.
    QApplication::processEvents();
    return caption->grab().toImage();
  }
};

TEST(DockCaption, FocusedAndUnfocusedBandsDiffer) {
  Window w;
  EXPECT_EQ(w.dock->titleBarWidget(), w.caption);
  EXPECT_EQ(w.caption->height(), 23);
  w.outside->setFocus();
  const QImage idle = w.Shot();
  EXPECT_FALSE(w.caption->GetParentFormState().Focused);
  w.inside->setFocus();
  const QImage focused = w.Shot();
  EXPECT_TRUE(w.caption->GetParentFormState().Focused);

  // Inside the band just under its frame line, the gradient starts at the start colour.
  const TParentFormState f = BandColors(true, w.caption->palette()), u = BandColors(false, w.caption->palette());
  // The probe (40,3) lies in the band in caption coordinates; the summed-channel tolerance of 24
  // allows for the gradient's small drift.
  const QPoint probe(40, 3);
  EXPECT_NE(focused.pixelColor(probe), idle.pixelColor(probe));
  auto near = [](QColor a, QColor b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24; };
  EXPECT_TRUE(near(focused.pixelColor(probe), f.StartColor)) << focused.pixelColor(probe).name().toStdString();
  EXPECT_TRUE(near(idle.pixelColor(probe), u.StartColor)) << idle.pixelColor(probe).name().toStdString();

  // Bold text covers more pixels in the text colour than normal text.
  auto inked = [](const QImage& img, QColor ink) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 16; x < img.width() - 4; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 60) ++n;
      }
    return n;
  };
  EXPECT_GT(inked(focused, f.FontColor), inked(idle, u.FontColor));
}

// Counts the mouse presses that reach the dock widget itself.
class PressCounter : public QObject {
 public:
  int presses = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) ++presses;
    // Returning false lets every event go on to the dock widget.
    return false;
  }
};

TEST(DockCaption, APressOnTheCaptionIsLeftToTheDockWidget) {
  Window w;
  PressCounter counter;
  w.dock->installEventFilter(&counter);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 8), QPointF(30, 8), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.caption, &press);
  EXPECT_EQ(counter.presses, 1);  // passed on, so the dock widget treats the band as its title bar
  // The release ends the drag the dock widget began (and frees its state).
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 8), QPointF(30, 8), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w.caption, &release);
}

}  // namespace
}  // namespace orv::framework
