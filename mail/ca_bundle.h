#pragma once
// The certificates trusted when a settings file names an extra CA. libcurl's CA file option
// replaces its default bundle instead of adding to it, so the system bundle and the extra file
// are joined in memory and handed over together.
#include <string>

namespace orv::mail {

// The system CA bundle libcurl was built with (when it can be read) followed by caFile's
// certificates. Throws MailError when caFile cannot be read or holds no PEM certificate.
std::string TrustedCaPem(const std::string& caFile);

}  // namespace orv::mail
