#pragma once
// Failures of the store: a plain English message, shown as it stands by the error box.
#include <QString>
#include <stdexcept>

namespace orv::store {

class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace orv::store
