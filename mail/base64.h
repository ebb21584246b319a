#pragma once
// Base64 (RFC 4648, with padding) for MIME parts and encoded words.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv::mail {

// Base64 of the bytes on one line, without any line break.
std::string Base64Encode(std::string_view bytes);

// Base64 of the bytes in lines of lineLength characters (the last may be shorter), each ending in
// CRLF; empty input gives an empty string.
std::string Base64EncodeLines(std::string_view bytes, std::size_t lineLength = 76);

}  // namespace orv::mail
