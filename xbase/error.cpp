#include "xbase/error.h"

namespace xb {

ExpressionError::ExpressionError(const std::string& expression, const std::string& reason)
    : XBaseError("Invalid Query Expression " + expression + (reason.empty() ? "" : "\n" + reason)),
      expression_(expression),
      reason_(reason) {}

}  // namespace xb
