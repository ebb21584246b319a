#pragma once
// Runs of the mail engine export into one MailReports folder under names that saved filters
// choose, so two runs at once could attach each other's files. A run holds this lock on the
// installation from its first export until its message is sent; another run waits for it.
#include <QString>
#include <optional>

#include "engine/progress_log.h"
#include "fileio/file_lock.h"

namespace orv::engine {

class MailReportsLock {
 public:
  // Takes the lock on the file ".zintrel.lock" in `mailReports`, waiting while another run
  // holds it (and saying so through `log`). Throws EngineError when the lock file cannot be
  // opened or locked.
  MailReportsLock(const QString& mailReports, const ProgressLog& log);

 private:
  std::optional<fileio::FileLock> lock_;
};

}  // namespace orv::engine
