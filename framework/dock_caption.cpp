/*
 * Makes itself a dock widget's title bar and paints the caption band for it, using the geometry,
 * colour and drawing functions of the band code. It feeds them the dock's title, its icon and
 * whether the focus lies inside it. It repaints when the focus crosses the dock's edge or the
 * title changes, and leaves presses on the band to the dock.
 */
#include "framework/dock_caption.h"

#include <QApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace orv::framework {

// With the default -1 the style's title bar button size is used; a size of 16, for one, gives a
// band 20 high.
TOVDockCaption::TOVDockCaption(QDockWidget* dock, int menuButtonHeight)
    : QWidget(dock),
      dock_(dock),
      grabber_(GrabberSize(menuButtonHeight >= 0 ? menuButtonHeight : dock->style()->pixelMetric(QStyle::PM_TitleBarButtonSize))) {
  dock->setTitleBarWidget(this);
  // Bold and colours follow the focus: repaint whenever it moves into or out of the dock.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    auto inside = [this](QWidget* w) { return w && (w == dock_ || dock_->isAncestorOf(w)); };
    // Only a move that crosses the dock's edge changes the look, so focus moves within the dock or
    // wholly outside it cause no repaint.
    if (inside(old) != inside(now)) update();
  });
  connect(dock, &QDockWidget::windowTitleChanged, this, [this] { update(); });
}

TParentFormState TOVDockCaption::GetParentFormState() const {
  QWidget* focus = QApplication::focusWidget();
  const bool focused = focus && focus->hasFocus() && (focus == dock_ || dock_->isAncestorOf(focus));
  TParentFormState state = BandColors(focused, palette());
  state.Caption = dock_->windowTitle();
  state.Icon = dock_->windowIcon();
  return state;
}

Edges TOVDockCaption::Band() const {
  const Edges frame{0, 0, width(), dock_->height()};
  return CaptionBandRect(frame, grabber_);
}

QSize TOVDockCaption::sizeHint() const { return QSize(80, grabber_); }

void TOVDockCaption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawDockCaption(painter, Band(), GetParentFormState(), TDockCaptionPinButton::dcpbNone);
}

void TOVDockCaption::mousePressEvent(QMouseEvent* event) {
  if (DockCaptionHitTest(Band(), event->position().toPoint(), TDockCaptionPinButton::dcpbNone) == kHitCaption) {
    event->ignore();  // the dock widget handles the title bar
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace orv::framework
