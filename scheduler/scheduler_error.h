#pragma once
#include <stdexcept>
#include <string>

#include <QString>

namespace orv::scheduler {

// A job file that cannot be read or written, a job that does not exist, a refused run. The
// message is for people: it names the job or the file.
class SchedulerError : public std::runtime_error {
 public:
  explicit SchedulerError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

}  // namespace orv::scheduler
