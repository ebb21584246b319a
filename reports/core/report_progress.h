#pragma once
// The progress of a report run, as the base module and the collection frame report it: an
// overall bar (one part per branch, or per month as the frame divides it) and a step bar (one
// part per check of the month being read) with its text, shown while a run is under way. The
// report core reaches it through this interface, so the mail engine, run_report, the
// benchmarks and the tests run without widgets; the console's window is TfrmProgress
// (reports/ui/progress_window.h).
#include <QString>
#include <algorithm>

namespace orv::reports {

// A bar's count in parts: the parts complete stay within 0 .. the total.
class PartsCount {
 public:
  int total() const { return total_; }
  int complete() const { return complete_; }
  // Sets the number of parts (negative counts as 0); the parts complete are clamped to it.
  void SetTotal(int total) {
    total_ = std::max(0, total);
    complete_ = std::min(complete_, total_);
  }
  // Sets the parts complete, clamped to 0 .. total().
  void SetComplete(int complete) { complete_ = std::clamp(complete, 0, total_); }
  // One more part complete (no further than total()); returns whether the count moved.
  bool Step() {
    if (complete_ >= total_) return false;
    ++complete_;
    return true;
  }

 private:
  int total_ = 0;
  int complete_ = 0;
};

class ReportProgress {
 public:
  virtual ~ReportProgress() = default;

  // The overall bar (pbAll): its number of parts, its parts complete, one more part.
  virtual void SetAllTotal(int parts) = 0;
  virtual void SetAllComplete(int parts) = 0;
  virtual void StepAll() = 0;
  // The step bar (pbSub) and its text (lblSub).
  virtual void SetSubTotal(int parts) = 0;
  virtual void SetSubComplete(int parts) = 0;
  virtual void StepSub() = 0;
  virtual void SetSubText(const QString& text) = 0;

  // Shows the progress (modeless) when a run starts; Hide when it ends, also on error.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Lets the pending window events run once, so windows repaint and answer during a run.
  virtual void ProcessPendingEvents() = 0;
};

// The progress of a program without windows (the mail engine, run_report, benchmarks, tests):
// it keeps the counts, the text and whether it is shown, and still lets pending events run (a
// timer or a queued call of the program's own fires during a run as in the console).
class HeadlessProgress : public ReportProgress {
 public:
  void SetAllTotal(int parts) override { all_.SetTotal(parts); }
  void SetAllComplete(int parts) override { all_.SetComplete(parts); }
  void StepAll() override { all_.Step(); }
  void SetSubTotal(int parts) override { sub_.SetTotal(parts); }
  void SetSubComplete(int parts) override { sub_.SetComplete(parts); }
  void StepSub() override { sub_.Step(); }
  void SetSubText(const QString& text) override { subText_ = text; }
  void Show() override { shown_ = true; }
  void Hide() override { shown_ = false; }
  // Runs the pending events of the QCoreApplication (none without one) and counts the pass.
  void ProcessPendingEvents() override;

  const PartsCount& all() const { return all_; }
  const PartsCount& sub() const { return sub_; }
  const QString& subText() const { return subText_; }
  bool shown() const { return shown_; }
  // How often ProcessPendingEvents ran since construction.
  long eventPasses() const { return eventPasses_; }

 private:
  PartsCount all_, sub_;
  QString subText_;
  bool shown_ = false;
  long eventPasses_ = 0;
};

}  // namespace orv::reports
