/*
 * A modeless tool window holding two labelled PartsBars in a grid. It implements ReportProgress by
 * passing each call to the matching bar or label. Show centres the window on mainWindow_ when one
 * is set. SetOwner reparents the window, keeps its window flags, and shows it again if it was
 * visible.
 */
#include "reports/ui/progress_window.h"

#include <QCoreApplication>
#include <QGridLayout>

namespace orv::reports {

TfrmProgress::TfrmProgress(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), mainWindow_(mainWindow) {
  setWindowTitle(QStringLiteral("Progress"));
  setAttribute(Qt::WA_ShowWithoutActivating);  // a progress window never takes the focus
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(5, 5, 5, 5);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(5);
  Label1 = new QLabel(QStringLiteral("Overall Progress"), this);
  lblSub = new QLabel(QStringLiteral("Overall Progress"), this);
  // Gives the step label at least the width of "Overall Progress", so the column does not shrink
  // when the step text is short.
  lblSub->setMinimumWidth(Label1->sizeHint().width());
  pbAll = new PartsBar(this);
  pbSub = new PartsBar(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(pbAll, 0, 1);
  grid->addWidget(lblSub, 1, 0);
  grid->addWidget(pbSub, 1, 1);
  grid->setColumnStretch(1, 1);
  // The grid is laid out, then the window is fixed at 394 x 55.
  setFixedSize(394, 55);
}

void TfrmProgress::SetOwner(QWidget* mainWindow) {
  // setParent hides the widget, so the visibility is read first and restored afterwards.
  const bool shown = isVisible();
  setParent(mainWindow, windowFlags());  // setParent drops the flags it is not given
  mainWindow_ = mainWindow;
  if (shown) Show();
}

void TfrmProgress::Show() {
  if (mainWindow_) {
    const QRect host = mainWindow_->frameGeometry();
    // Places the window's centre on the centre of the host's frame.
    move(host.center() - QPoint(width() / 2, height() / 2));
  }
  show();
}

// Runs the events pending at this moment, so repaints and input are handled between the months of
// a collection.
void TfrmProgress::ProcessPendingEvents() { QCoreApplication::processEvents(); }

}  // namespace orv::reports
