#pragma once
// Failures of the dataset layer carry a plain English message. Errors of the table engine
// (xb::XBaseError) pass through unchanged.
#include <QString>
#include <stdexcept>

namespace orv::data {

class DatasetError : public std::runtime_error {
 public:
  explicit DatasetError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace orv::data
