#pragma once
// Lines of progress for the operator; the program writes them to standard error.
#include <QString>
#include <functional>

namespace orv::engine {

// Receives one line of progress.
using ProgressLog = std::function<void(const QString&)>;

}  // namespace orv::engine
