#pragma once
// Every failure of the table engine is an XBaseError with a plain English message.
#include <stdexcept>
#include <string>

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

// An exclusive open or a lock that another handle (in this process or another) prevents.
class LockError : public XBaseError {
 public:
  using XBaseError::XBaseError;
};

}  // namespace xb
