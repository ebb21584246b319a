#pragma once
// Every failure to build or deliver a message is a MailError with a plain English message that
// names the step and the cause (never the password).
#include <stdexcept>

namespace orv::mail {

class MailError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace orv::mail
