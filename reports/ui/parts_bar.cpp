/*
 * Draws a progress bar from the PartsCount in parts_. The setters and StepIt change the count,
 * then call RequestPaint only when the filled width differs from requestedFill_, so many small
 * steps cause few repaints. paintEvent records the width it actually drew, which keeps that
 * comparison current after resizes too.
 */
#include "reports/ui/parts_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace orv::reports {

PartsBar::PartsBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(14);
}

void PartsBar::SetTotalParts(int total) {
  parts_.SetTotal(total);
  RequestPaint();
}

void PartsBar::SetPartsComplete(int complete) {
  parts_.SetComplete(complete);
  // Skips the repaint when the change of count leaves the filled width the same.
  if (FillWidth() != requestedFill_) RequestPaint();
}

int PartsBar::FillWidth() const {
  // The inner width leaves out the two border pixels. The product is taken in 64 bits, so it
  // cannot overflow: inner 278, complete 5, total 20 gives 69.
  const int inner = std::max(0, width() - 2);
  if (parts_.total() <= 0) return 0;
  return static_cast<int>(static_cast<int64_t>(inner) * parts_.complete() / parts_.total());
}

void PartsBar::RequestPaint() {
  requestedFill_ = FillWidth();
  update();
}

void PartsBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect().adjusted(0, 0, -1, -1);
  p.setPen(QColor(0x7a, 0x8a, 0x99));
  p.setBrush(QColor(0xf4, 0xf6, 0xf8));
  p.drawRect(outer);
  const int fill = FillWidth();
  // Recorded here too, so that a paint caused by a resize updates the width later steps compare
  // against.
  requestedFill_ = fill;
  if (fill <= 0) return;
  const QRect bar(1, 1, fill, height() - 2);
  QLinearGradient g(bar.topLeft(), bar.bottomLeft());
  g.setColorAt(0.0, QColor(0x9c, 0xd0, 0xff));
  g.setColorAt(0.5, QColor(0x2f, 0x7f, 0xd8));
  g.setColorAt(1.0, QColor(0x1c, 0x5a, 0xa8));
  p.fillRect(bar, g);
}

}  // namespace orv::reports
