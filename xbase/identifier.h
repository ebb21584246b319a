#pragma once
// Plain names of fields and functions. Internal to the table engine.
#include <string_view>

namespace xb {

// True for a letter or underscore followed by letters, digits and underscores (ASCII only).
inline bool IsIdentifier(std::string_view s) {
  auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (s.empty() || !start(s[0])) return false;
  for (char c : s)
    if (!start(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace xb
