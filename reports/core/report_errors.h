#pragma once
// Failures of a report run, each with a plain English message. Errors of the table engine
// (xb::XBaseError), the dataset layer and the report engine pass through unchanged.
#include <QString>
#include <stdexcept>

namespace orv::reports {

class ReportRunError : public std::runtime_error {
 public:
  explicit ReportRunError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A criterion whose value cannot be read; names the criterion.
class CriteriaError : public ReportRunError {
 public:
  using ReportRunError::ReportRunError;
};

// A run was asked for while another one is under way in this program.
class ReportBusyError : public ReportRunError {
 public:
  using ReportRunError::ReportRunError;
};

// An export run could not write its file (bad name, missing template, write failure). The
// target file is gone in every case, so no older file is taken for the new one.
class ExportError : public ReportRunError {
 public:
  using ReportRunError::ReportRunError;
};

}  // namespace orv::reports
