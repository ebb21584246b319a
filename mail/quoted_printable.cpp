#include "mail/quoted_printable.h"

namespace orv::mail {
namespace {

constexpr std::size_t kMaxLine = 76;
constexpr char kHex[] = "0123456789ABCDEF";

// Appends one logical line (without its break), folding with soft breaks.
void EncodeLine(std::string_view line, std::string& out) {
  std::size_t column = 0;
  char token[3];
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    std::size_t length = 1;
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
      token[0] = static_cast<char>(c);
    } else {
      token[0] = '=';
      token[1] = kHex[c >> 4];
      token[2] = kHex[c & 15];
      length = 3;
    }
    // Leave room for the "=" of a soft break unless this token ends the line.
    const std::size_t limit = last ? kMaxLine : kMaxLine - 1;
    if (column + length > limit) {
      out += "=\r\n";
      column = 0;
    }
    out.append(token, length);
    column += length;
  }
}

}  // namespace

std::string QuotedPrintableEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    EncodeLine(line, out);
    if (lf == std::string_view::npos) break;
    out += "\r\n";
    start = lf + 1;
  }
  return out;
}

}  // namespace orv::mail
