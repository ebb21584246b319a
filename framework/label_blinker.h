#pragma once
// LabelBlinker: makes labels blink — their text shown in its colour, then hidden, in turn —
// on one timer, so every blinking note of a window keeps the same beat. The text keeps its
// place while hidden (only its colour goes), so nothing around it moves.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <vector>

class QLabel;
class QTimer;

namespace orv::framework {

class LabelBlinker : public QObject {
 public:
  // Shown for one interval, hidden for the next.
  static constexpr int kIntervalMs = 1000;

  // Starts blinking at once; the blinker is a child of `parent` and ends with it.
  explicit LabelBlinker(QObject* parent);

  // Adds `label`, its text drawn in `color`, shown at first.
  void Add(QLabel* label, const QColor& color);
  // One beat: the shown texts are hidden, the hidden shown (the timer's step).
  void Step();
  bool shown() const { return shown_; }
  QTimer* timer() const { return timer_; }

 private:
  void Paint(QLabel* label, const QColor& color) const;

  struct Entry {
    QPointer<QLabel> label;
    QColor color;
  };
  std::vector<Entry> labels_;
  QTimer* timer_;
  bool shown_ = true;
};

}  // namespace orv::framework
