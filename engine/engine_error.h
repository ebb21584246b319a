#pragma once
// Failures of a mailing run that the engine itself detects (a task row that cannot be mailed,
// a saved filter that cannot be replayed, an export that produced no file), each with a plain
// English message naming the task row or saved filter. Errors of the libraries below pass
// through unchanged.
#include <QString>
#include <stdexcept>

namespace orv::engine {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace orv::engine
