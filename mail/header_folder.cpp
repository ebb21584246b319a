#include "mail/header_folder.h"

#include "mail/base64.h"

#include <algorithm>

namespace orv::mail {
namespace {

// Tokens end by column 75 so that a one-character separator glued after them still fits in the
// 76-character line.
constexpr std::size_t kTokenEnd = 75;
constexpr std::string_view kWordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::size_t kMaxEncodedWord = 75;  // RFC 2047 limit on one encoded word

bool IsPrintableAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c <= 126; });
}

// Length of the UTF-8 sequence that starts with this byte (the message is validated before it
// gets here, so anything unexpected counts as one byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// RFC 2231 attribute-char: anything else in a value is percent-encoded.
bool IsAttributeChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

HeaderFolder::HeaderFolder(std::string_view name) : text_(name), column_(name.size() + 1) {
  text_ += ':';
}

void HeaderFolder::Break(std::size_t width) {
  // The first token stays on the field's own line so that the name is never left bare.
  if (hasToken_ && column_ + 1 + width > kTokenEnd) {
    text_ += "\r\n ";
    column_ = 1;
  } else {
    text_ += ' ';
    ++column_;
  }
  hasToken_ = true;
}

void HeaderFolder::Word(std::string_view token) {
  Break(token.size());
  text_ += token;
  column_ += token.size();
}

void HeaderFolder::Glue(std::string_view text) {
  text_ += text;
  column_ += text.size();
}

void HeaderFolder::EncodedText(std::string_view utf8) {
  constexpr std::size_t kOverhead = kWordStart.size() + kWordEnd.size();
  constexpr std::size_t kMinRoom = kOverhead + 8;  // one 4-byte character
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t room = column_ + 1 < kTokenEnd ? kTokenEnd - column_ - 1 : 0;
    if (room < kMinRoom) room = kTokenEnd - 1;  // the word goes on a new line
    room = std::min(room, kMaxEncodedWord);
    const std::size_t maxBytes = (room - kOverhead) / 4 * 3;
    std::size_t end = at;
    while (end < utf8.size()) {
      const std::size_t next =
          std::min(end + SequenceLength(static_cast<unsigned char>(utf8[end])), utf8.size());
      if (next - at > maxBytes) break;
      end = next;
    }
    std::string word(kWordStart);
    word += Base64Encode(utf8.substr(at, end - at));
    word += kWordEnd;
    Word(word);
    at = end;
  }
}

void HeaderFolder::Text(std::string_view utf8) {
  const bool plain = !utf8.empty() && IsPrintableAscii(utf8) &&
                     utf8.find("=?") == std::string_view::npos && utf8.front() != ' ' &&
                     utf8.back() != ' ' && column_ + 1 + utf8.size() <= kTokenEnd;
  if (plain) {
    Word(utf8);
  } else if (utf8.empty()) {
    Glue("");
  } else {
    EncodedText(utf8);
  }
}

void HeaderFolder::Phrase(std::string_view utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // A quoted string cannot be folded inside, so one too long for a line is encoded instead.
  if (IsPrintableAscii(utf8) && quoted.size() < kTokenEnd) {
    Word(quoted);
  } else {
    EncodedText(utf8);
  }
}

void HeaderFolder::Parameter(std::string_view attribute, std::string_view utf8) {
  constexpr std::size_t kTokenMax = kTokenEnd - 1;  // after the blank or fold before it
  Glue(";");
  const bool plain =
      IsPrintableAscii(utf8) && utf8.find_first_of("\"\\") == std::string_view::npos;
  if (plain && attribute.size() + 3 + utf8.size() <= kTokenMax) {
    std::string token(attribute);
    token += "=\"";
    token += utf8;
    token += '"';
    Word(token);
    return;
  }
  std::string encoded;
  for (unsigned char c : utf8) {
    if (IsAttributeChar(c)) {
      encoded += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  const std::string single = std::string(attribute) + "*=UTF-8''" + encoded;
  if (single.size() <= kTokenMax) {
    Word(single);
    return;
  }
  // Numbered sections, one per line; a %XX triplet is never split between two of them.
  std::size_t at = 0;
  for (int section = 0; at < encoded.size(); ++section) {
    std::string token(attribute);
    token += '*';
    token += std::to_string(section);
    token += "*=";
    if (section == 0) token += "UTF-8''";
    std::size_t end = std::min(at + (kTokenMax - token.size()), encoded.size());
    if (end < encoded.size()) {
      const std::size_t percent = encoded.rfind('%', end - 1);
      if (percent != std::string::npos && percent >= at && percent + 3 > end) end = percent;
    }
    token += encoded.substr(at, end - at);
    if (section > 0) Glue(";");
    Word(token);
    at = end;
  }
}

std::string HeaderFolder::Finish() const { return text_ + "\r\n"; }

}  // namespace orv::mail
