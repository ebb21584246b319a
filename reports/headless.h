#pragma once
// For programs that may run without a display (the mail engine, run_report): call before the
// Qt application object is created.

namespace orv::reports {

// Chooses the offscreen platform when no display is set (and no platform was asked for), and
// drops the offscreen platform's notes about windows it cannot raise or resize (every other Qt
// message still reaches standard error), and ignores SIGXFSZ so that a write past a file-size
// limit fails with an error the run reports, and keeps the PDF writer's per-page buffers for
// reuse (reporting::KeepMemoryForPdfPages).
void PrepareHeadlessApplication();

}  // namespace orv::reports
