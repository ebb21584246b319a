#pragma once
// TfrmProgress: the modeless progress window of a report run. The base module prepares and
// shows it; the collection advances pbAll once per branch and pbSub once per check, sets
// lblSub for each month it reads and lets pending window events run once per such month.
#include <QLabel>
#include <QWidget>

#include "reports/parts_bar.h"

namespace orv::reports {

class TfrmProgress : public QWidget {
 public:
  // A tool window captioned "Progress", client area 394 x 55; hidden until ShowCentred.
  explicit TfrmProgress(QWidget* mainWindow = nullptr);

  PartsBar* pbAll;   // overall: one part per branch (as the module divides it)
  PartsBar* pbSub;   // current step: one part per check of the month being read
  QLabel* Label1;    // "Overall Progress", beside pbAll
  QLabel* lblSub;    // the step's text beside pbSub

  // Shows the window (modeless), centred on the main window when there is one.
  void ShowCentred();
  // Runs the pending window events once, so windows repaint and answer during a run.
  void ProcessPendingEvents();
  // How often ProcessPendingEvents ran since construction.
  long eventPasses() const { return eventPasses_; }

 private:
  QWidget* mainWindow_;
  long eventPasses_ = 0;
};

}  // namespace orv::reports
