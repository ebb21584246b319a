#include "mail/validation.h"

#include "mail/error.h"

#include <string>

namespace orv::mail {
namespace {

bool IsAtext(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

bool IsDotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      if (s[i - 1] == '.') return false;
    } else if (!IsAtext(s[i])) {
      return false;
    }
  }
  return true;
}

bool IsDomain(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const std::string_view label = s.substr(start, dot == s.npos ? s.npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-';
      if (!ok) return false;
    }
    if (dot == s.npos) return true;
    start = dot + 1;
  }
}

void RefuseControls(std::string_view field, std::string_view value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n') {
      throw MailError(std::string(field) +
                      " contains a line break (CR or LF); refused to prevent header injection");
    }
    if ((c < 32 && c != '\t') || c == 127) {
      throw MailError(std::string(field) + " contains a control character");
    }
  }
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t value;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      value = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = value << 6 | (next & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

void CheckHeaderText(std::string_view field, std::string_view value) {
  RefuseControls(field, value);
  if (!IsValidUtf8(value)) throw MailError(std::string(field) + " is not valid UTF-8");
}

void CheckAddress(std::string_view field, std::string_view address) {
  RefuseControls(field, address);
  const std::size_t at = address.rfind('@');
  const bool ok = address.size() <= 254 && at != std::string_view::npos &&
                  at <= 64 && IsDotAtom(address.substr(0, at)) && IsDomain(address.substr(at + 1));
  if (!ok) {
    std::string shown;
    for (char c : address) shown += (c >= 32 && c <= 126) ? c : '?';
    throw MailError(std::string(field) + " \"" + shown +
                    "\" is not a valid e-mail address (expected local@domain without blanks, "
                    "quotes or angle brackets)");
  }
}

}  // namespace orv::mail
