#pragma once
// Runs of the mail engine export into one MailReports folder under names that saved filters
// choose, so two runs at once could attach each other's files. A run holds this lock on the
// installation from its first export until its message is sent; another run waits for it.
#include <QString>

#include "engine/progress_log.h"

namespace orv::engine {

class MailReportsLock {
 public:
  // Takes the lock on the file ".zintrel.lock" in `mailReports`, waiting while another run
  // holds it (and saying so through `log`). Throws EngineError when the lock file cannot be
  // opened or locked.
  MailReportsLock(const QString& mailReports, const ProgressLog& log);
  ~MailReportsLock();  // releases the lock
  MailReportsLock(const MailReportsLock&) = delete;
  MailReportsLock& operator=(const MailReportsLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace orv::engine
