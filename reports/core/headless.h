#pragma once
// For programs that may run without a display (the mail engine, run_report): call before the
// Qt application object is created.
#include <thread>

namespace orv::reports {

// Chooses the offscreen platform when no display is set (and no platform was asked for), and
// drops the offscreen platform's notes about windows it cannot raise or resize (every other Qt
// message still reaches standard error), and ignores SIGXFSZ so that a write past a file-size
// limit fails with an error the run reports, and keeps the PDF writer's per-page buffers for
// reuse (reporting::KeepMemoryForPdfPages).
void PrepareHeadlessApplication();

// Fills Qt's font database (fontconfig's configuration and font list) on a thread of its own
// while the program goes on reading its tables, so that the first text a report measures does
// not wait for it. The database is shared by every thread and guarded by Qt (QFontDatabase is
// thread-safe); font engines are per thread and still load where text is measured, so what is
// exported does not change. REQUIRES a QGuiApplication that outlives this object (declare it
// after the application). The destructor waits for the thread: it ends on every path out of
// the scope that started it.
class FontDatabaseWarmUp {
 public:
  FontDatabaseWarmUp();
  ~FontDatabaseWarmUp();
  FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
  FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

  // Waits for the thread (at once when it has ended) and returns the number of font families
  // it found; 0 when filling the database failed. Safe to call more than once.
  int Wait();

 private:
  int families_ = 0;  // written by the thread, read after it is joined
  std::thread thread_;
};

}  // namespace orv::reports
