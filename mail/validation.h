#pragma once
// Checks on what goes into header fields and the SMTP envelope. Every failure is a MailError that
// names the field (for example "recipient 2 address").
#include <string_view>

namespace orv::mail {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Refuses CR or LF (header injection), other control characters and malformed UTF-8.
void CheckHeaderText(std::string_view field, std::string_view value);

// Refuses anything but a plain ASCII local@domain: no blanks, angle brackets, quotes, commas or
// control characters, one "@", a dot-atom local part and a domain of letters, digits and hyphens.
void CheckAddress(std::string_view field, std::string_view address);

}  // namespace orv::mail
