#pragma once
// libcurl's process-wide set-up. It is done once, on first use, and undone at program exit, so
// that libcurl and OpenSSL release what they hold before leak checkers look.

namespace orv::mail {

// Initialises libcurl once; throws MailError when it cannot be initialised.
void EnsureCurlRuntime();

}  // namespace orv::mail
