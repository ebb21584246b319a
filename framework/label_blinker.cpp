/*
 * Blinks registered labels in step from one repeating timer: each timeout flips shown_ and
 * repaints every live label's text in its own colour or in transparent.
 */
#include "framework/label_blinker.h"

#include <QLabel>
#include <QTimer>

namespace orv::framework {

LabelBlinker::LabelBlinker(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setInterval(kIntervalMs);
  connect(timer_, &QTimer::timeout, this, &LabelBlinker::Step);
  timer_->start();
}

void LabelBlinker::Add(QLabel* label, const QColor& color) {
  labels_.push_back({label, color});
  // Painted in the current phase, so a label added mid-cycle joins the shared beat.
  Paint(label, shown_ ? color : Qt::transparent);
}

void LabelBlinker::Step() {
  shown_ = !shown_;
  // QPointer entries turn null once their label is deleted and are then skipped.
  for (const Entry& e : labels_)
    if (e.label) Paint(e.label, shown_ ? e.color : QColor(Qt::transparent));
}

void LabelBlinker::Paint(QLabel* label, const QColor& color) const {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

}  // namespace orv::framework
