/*
 * Counts every pass, and runs events only when an application object exists.
 */
#include "reports/core/report_progress.h"

#include <QCoreApplication>

namespace orv::reports {

void HeadlessProgress::ProcessPendingEvents() {
  ++eventPasses_;
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace orv::reports
