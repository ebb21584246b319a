#pragma once
// TfrmProgress: the console's modeless progress window of a report run. The base module
// prepares and shows it; the collection advances pbAll once per branch and pbSub once per
// check, sets lblSub for each month it reads and lets pending window events run once per such
// month (all through ReportProgress).
#include <QLabel>
#include <QWidget>

#include "reports/core/report_progress.h"
#include "reports/ui/parts_bar.h"

namespace orv::reports {

class TfrmProgress : public QWidget, public ReportProgress {
 public:
  // A tool window captioned "Progress", client area 394 x 55; hidden until shown. The window
  // is centred on `mainWindow` when there is one.
  explicit TfrmProgress(QWidget* mainWindow = nullptr);

  // Makes `mainWindow` the window's owner (it stays above it and is centred on it), or none.
  // The owner does not free the window: whoever created it does, and calls SetOwner(nullptr)
  // first when the owner goes before it.
  void SetOwner(QWidget* mainWindow);

  PartsBar* pbAll;   // overall: one part per branch (as the module divides it)
  PartsBar* pbSub;   // current step: one part per check of the month being read
  QLabel* Label1;    // "Overall Progress", beside pbAll
  QLabel* lblSub;    // the step's text beside pbSub

  void SetAllTotal(int parts) override { pbAll->SetTotalParts(parts); }
  void SetAllComplete(int parts) override { pbAll->SetPartsComplete(parts); }
  void StepAll() override { pbAll->StepIt(); }
  void SetSubTotal(int parts) override { pbSub->SetTotalParts(parts); }
  void SetSubComplete(int parts) override { pbSub->SetPartsComplete(parts); }
  void StepSub() override { pbSub->StepIt(); }
  void SetSubText(const QString& text) override { lblSub->setText(text); }
  // Shows the window (modeless), centred on the main window when there is one.
  void Show() override;
  void Hide() override { hide(); }
  // Runs the pending window events once.
  void ProcessPendingEvents() override;

 private:
  QWidget* mainWindow_;
};

}  // namespace orv::reports
