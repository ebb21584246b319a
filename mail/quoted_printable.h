#pragma once
// Quoted-printable (RFC 2045) for the text part of a message.
#include <string>
#include <string_view>

namespace orv::mail {

// Encodes text: LF and CRLF become CRLF hard line breaks, every other byte outside printable
// ASCII (and "=", and a blank that ends a line) becomes =XX, and soft breaks keep every line at
// most 76 characters. The result ends in CRLF only when the text ends in a line break.
std::string QuotedPrintableEncode(std::string_view text);

}  // namespace orv::mail
