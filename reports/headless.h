#pragma once
// For programs that may run without a display (the mail engine, run_report): call before the
// QApplication is created.

namespace orv::reports {

// Chooses the offscreen platform when no display is set (and no platform was asked for), and
// drops the offscreen platform's notes about windows it cannot raise or resize; every other Qt
// message still reaches standard error.
void PrepareHeadlessApplication();

}  // namespace orv::reports
