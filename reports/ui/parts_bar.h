#pragma once
// A gradient progress bar counted in parts (TotalParts, PartsComplete). Advancing it costs an
// increment and a comparison: it repaints (asynchronously) only when the filled width changes,
// so a collection may advance it once per check.
#include <QWidget>

#include "reports/core/report_progress.h"

namespace orv::reports {

class PartsBar : public QWidget {
 public:
  explicit PartsBar(QWidget* parent = nullptr);

  int TotalParts() const { return parts_.total(); }
  int PartsComplete() const { return parts_.complete(); }
  // Sets the number of parts (negative counts as 0); the parts complete are clamped to it.
  void SetTotalParts(int total);
  // Sets the parts complete, clamped to 0 .. TotalParts().
  void SetPartsComplete(int complete);
  // One more part complete (no further than TotalParts()).
  void StepIt() {
    if (parts_.Step() && FillWidth() != requestedFill_) RequestPaint();
  }

  QSize sizeHint() const override { return {280, 18}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int FillWidth() const;
  void RequestPaint();
  PartsCount parts_;
  int requestedFill_ = -1;  // fill width of the last repaint asked for
};

}  // namespace orv::reports
