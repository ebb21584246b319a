#pragma once
// What a body prints on standard error, kept for the test to read: descriptor 2 points into a
// file of a scratch folder while the body runs and is restored after it, also when it throws.
#include <functional>
#include <string>

namespace orv::testsupport {

// Runs `body` and returns what it wrote to standard error (stdio's buffer flushed first). An
// exception of the body leaves after standard error is restored, its text dropped. Throws
// std::runtime_error when the descriptor cannot be redirected or read back.
std::string CaptureStderr(const std::function<void()>& body);

}  // namespace orv::testsupport
