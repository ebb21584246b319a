#pragma once
// The caption band on a Qt dock widget's title bar: TOVDockCaption paints the band of
// dock_caption_band.h for its dock widget and repaints it when the focus enters or leaves.
#include <QWidget>

#include "framework/dock_caption_band.h"

class QDockWidget;

namespace orv::framework {

class TOVDockCaption : public QWidget {
 public:
  // Becomes `dock`'s title bar widget (owned by it). `menuButtonHeight` < 0: the style's title
  // bar button size.
  explicit TOVDockCaption(QDockWidget* dock, int menuButtonHeight = -1);

  int grabberSize() const { return grabber_; }
  // GetParentFormState: the dock's title, whether the focus lies inside it, its icon, colours.
  TParentFormState GetParentFormState() const;
  // The band of this title bar.
  Edges Band() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A press on the caption is left to the dock widget, which moves it when it may be moved.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QDockWidget* dock_;
  int grabber_;
};

}  // namespace orv::framework
