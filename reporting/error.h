#pragma once
// Every failure of the reporting engine is a ReportError with a plain English message.
#include <stdexcept>
#include <string>

#include <QString>

namespace orv::reporting {

class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace orv::reporting
