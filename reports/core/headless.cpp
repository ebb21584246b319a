#include "reports/core/headless.h"

#include <QFontDatabase>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "fileio/whole_file.h"
#include "reporting/pdf_export.h"

namespace orv::reports {

namespace {

void DropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

}  // namespace

void PrepareHeadlessApplication() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(DropOffscreenNotes);
  // An unattended run under a file-size limit gets a write error it can record, not a signal.
  fileio::IgnoreFileSizeSignal();
  // Exports write PDF pages by the thousand; keep the writer's per-page buffers for reuse.
  reporting::KeepMemoryForPdfPages();
}

FontDatabaseWarmUp::FontDatabaseWarmUp()
    : thread_([this] {
        try {
          families_ = static_cast<int>(QFontDatabase::families().size());
        } catch (...) {
          // Out of memory, say: the first text measured fills the database instead.
        }
      }) {}

FontDatabaseWarmUp::~FontDatabaseWarmUp() { Wait(); }

int FontDatabaseWarmUp::Wait() {
  if (thread_.joinable()) thread_.join();
  return families_;
}

}  // namespace orv::reports
