// The lexer of xBase expressions: the tokens of the text, one at a time, for the parser.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "xbase/expr_internal.h"

namespace xb::expr_internal {

namespace {

inline bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
inline bool IsIdentStart(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; }
inline bool IsIdentChar(char ch) { return IsIdentStart(ch) || IsDigit(ch); }

}  // namespace

// Positions in messages are 1-based, so an error at index 0 reads "at position 1".
void Compiler::Fail(size_t pos, const std::string& reason) const {
  throw ExpressionError(text_, reason + " at position " + std::to_string(pos + 1));
}

// Shows at most 30 bytes of the token's source between quotes; the End token has an empty span, so
// it gets a phrase instead.
std::string Compiler::Describe(const Token& t) const {
  if (t.kind == Tok::End) return "end of expression";
  std::string s(text_.substr(t.pos, std::min<size_t>(t.end - t.pos, 30)));
  return "'" + s + "'";
}

// Skips blanks, then fills tok_ with the kind, the source span [pos, end) and any payload of the
// next token, leaving pos_ just past it; at the end of the text the token stays End with an empty
// span.
void Compiler::Next() {
  const size_t n = text_.size();
  while (pos_ < n && IsBlankChar(text_[pos_])) ++pos_;
  tok_ = Token{};
  tok_.pos = pos_;
  if (pos_ >= n) {
    tok_.end = pos_;
    return;
  }
  const char ch = text_[pos_];
  const char next = pos_ + 1 < n ? text_[pos_ + 1] : '\0';
  // A dot followed by a digit starts a number (".5"); any other dot must open a dotted word.
  if (IsDigit(ch) || (ch == '.' && IsDigit(next))) return LexNumber();
  if (ch == '.') return LexDotted();
  if (IsIdentStart(ch)) {
    size_t e = pos_;
    while (e < n && IsIdentChar(text_[e])) ++e;
    tok_.text = std::string_view(text_).substr(pos_, e - pos_);
    // Bare AND, OR and NOT in any case are operators, so no identifier with these names reaches
    // the parser.
    tok_.kind = SameNoCase(tok_.text, "AND") ? Tok::And
                : SameNoCase(tok_.text, "OR") ? Tok::Or
                : SameNoCase(tok_.text, "NOT") ? Tok::Not
                                               : Tok::Ident;
    return Take(e - pos_);
  }
  // There are no escapes: the first matching closer ends the literal, so [it's] holds a quote but
  // 'it's' ends after "it"; the token text excludes the delimiters.
  if (ch == '"' || ch == '\'' || ch == '[') {
    const char close = ch == '[' ? ']' : ch;
    const size_t e = text_.find(close, pos_ + 1);
    if (e == std::string::npos) Fail(pos_, "unterminated string");
    tok_.kind = Tok::String;
    tok_.text = std::string_view(text_).substr(pos_ + 1, e - pos_ - 1);
    return Take(e + 1 - pos_);
  }
  switch (ch) {
    case '(': return Take(1, Tok::LParen);
    case ')': return Take(1, Tok::RParen);
    case ',': return Take(1, Tok::Comma);
    case '$': return Take(1, Tok::Dollar);
    case '+': return Take(1, Tok::Plus);
    case '-': return Take(1, Tok::Minus);
    case '*': return Take(1, Tok::Star);
    case '/': return Take(1, Tok::Slash);
    case '#': return Take(1, Tok::Ne);
    case '=': return next == '=' ? Take(2, Tok::EqEq) : Take(1, Tok::Eq);
    // Alone, '!' is NOT, while "!=", "<>" and '#' all give Ne.
    case '!': return next == '=' ? Take(2, Tok::Ne) : Take(1, Tok::Not);
    case '<':
      if (next == '=') return Take(2, Tok::Le);
      if (next == '>') return Take(2, Tok::Ne);
      return Take(1, Tok::Lt);
    case '>': return next == '=' ? Take(2, Tok::Ge) : Take(1, Tok::Gt);
    default: break;
  }
  // Control and non-ASCII bytes are shown in hex so the message stays printable.
  const unsigned char u = static_cast<unsigned char>(ch);
  if (u < 0x20 || u >= 0x7F) {
    static const char* hex = "0123456789ABCDEF";
    Fail(pos_, std::string("unexpected byte 0x") + hex[u >> 4] + hex[u & 15]);
  }
  Fail(pos_, std::string("unexpected character '") + ch + "'");
}

void Compiler::Take(size_t len, Tok kind) {
  tok_.kind = kind;
  Take(len);
}

void Compiler::Take(size_t len) {
  pos_ += len;
  tok_.end = pos_;
}

void Compiler::LexNumber() {
  size_t e = pos_;
  while (e < text_.size() && IsDigit(text_[e])) ++e;
  // A fraction is taken only when a digit follows the dot, so in "1.AND." the number is 1 and the
  // dot starts a dotted word. There is no sign or exponent here; a sign is a unary operator.
  if (e + 1 < text_.size() && text_[e] == '.' && IsDigit(text_[e + 1])) {
    ++e;
    while (e < text_.size() && IsDigit(text_[e])) ++e;
  }
  double v = 0;
  auto r = std::from_chars(text_.data() + pos_, text_.data() + e, v);
  // Overly long digit runs fail here when from_chars reports them out of range.
  if (r.ec != std::errc() || r.ptr != text_.data() + e) Fail(pos_, "number out of range");
  tok_.kind = Tok::Number;
  tok_.num = v;
  Take(e - pos_);
}

void Compiler::LexDotted() {
  size_t e = pos_ + 1;
  while (e < text_.size() && IsIdentStart(text_[e]) && text_[e] != '_') ++e;
  if (e < text_.size() && text_[e] == '.') {
    const std::string_view w = std::string_view(text_).substr(pos_ + 1, e - pos_ - 1);
    if (SameNoCase(w, "T") || SameNoCase(w, "Y") || SameNoCase(w, "F") || SameNoCase(w, "N")) {
      tok_.logical = SameNoCase(w, "T") || SameNoCase(w, "Y");
      return Take(e + 1 - pos_, Tok::Logical);
    }
    if (SameNoCase(w, "AND")) return Take(e + 1 - pos_, Tok::And);
    if (SameNoCase(w, "OR")) return Take(e + 1 - pos_, Tok::Or);
    if (SameNoCase(w, "NOT")) return Take(e + 1 - pos_, Tok::Not);
  }
  Fail(pos_, "unexpected '.' (the dotted words are .T. .F. .Y. .N. .AND. .OR. .NOT.)");
}

}  // namespace xb::expr_internal
