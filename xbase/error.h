#pragma once
// Every failure of the table engine is an XBaseError with a plain English message.
#include <stdexcept>
#include <string>
#include <utility>

namespace xb {

class XBaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A query text the parser or the type checker rejects. what() is
// "Invalid Query Expression " followed by the expression, then a reason after a newline.
class ExpressionError : public XBaseError {
 public:
  ExpressionError(const std::string& expression, const std::string& reason);
  const std::string& expression() const { return expression_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string expression_;
  std::string reason_;
};

// A query the table's own field types reject: `field` of the table has a type the query cannot
// compare (a number field stored as Character, ...). The fault is the table's, not the query's.
class FieldTypeError : public ExpressionError {
 public:
  FieldTypeError(const std::string& expression, const std::string& reason, std::string field)
      : ExpressionError(expression, reason), field_(std::move(field)) {}
  const std::string& field() const { return field_; }
  // The fault in a table's terms: "field SESSION_NO does not have the type the query reads: ...".
  std::string TableFault() const { return "field " + field_ + " does not have the type the query reads: " + reason(); }

 private:
  std::string field_;
};

// An exclusive open or a lock that another handle (in this process or another) prevents.
class LockError : public XBaseError {
 public:
  using XBaseError::XBaseError;
};

}  // namespace xb
