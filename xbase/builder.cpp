#include "xbase/builder.h"

#include <charconv>
#include <cmath>

#include "xbase/error.h"
#include "xbase/identifier.h"

namespace xb {

namespace {

struct KnownFunction {
  const char* name;
  size_t minArgs, maxArgs;
};

// The functions Expression::Compile knows, with their argument counts.
constexpr KnownFunction kKnownFunctions[] = {
    {"CTOD", 1, 1},  {"DTOS", 1, 1},   {"STOD", 1, 1},  {"EMPTY", 1, 1},  {"UPPER", 1, 1},
    {"LOWER", 1, 1}, {"TRIM", 1, 1},   {"RTRIM", 1, 1}, {"LTRIM", 1, 1},  {"ALLTRIM", 1, 1},
    {"STR", 1, 3},   {"VAL", 1, 1},    {"SUBSTR", 2, 3}, {"LEFT", 2, 2},  {"RIGHT", 2, 2},
    {"LEN", 1, 1},   {"YEAR", 1, 1},   {"MONTH", 1, 1}, {"DAY", 1, 1},    {"IIF", 3, 3},
    {"IF", 3, 3},    {"DELETED", 0, 0}, {"INT", 1, 1},  {"ABS", 1, 1},    {"ROUND", 2, 2},
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07, min = 0x10000;
    else return false;
    if (i + n >= s.size()) return false;  // truncated sequence
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// True when `text` needs no parentheses as an operand: no blank outside quotes and parentheses.
// Operator results always hold such a blank ("a = b", "(a) AND (b)", "NOT (a)"); names,
// literals and calls never do.
bool IsAtomic(std::string_view text) {
  int depth = 0;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ' ' && depth == 0) {
      return false;
    }
  }
  return true;
}

std::string Operand(const std::string& text) { return IsAtomic(text) ? text : "(" + text + ")"; }

}  // namespace

Term Term::Field(std::string_view name) {
  if (!IsIdentifier(name) || name.size() > 10)
    throw XBaseError("\"" + std::string(name) + "\" is not a field name (letters, digits and _, at most 10)");
  std::string upper = Upper(name);
  if (upper == "AND" || upper == "OR" || upper == "NOT")
    throw XBaseError("\"" + std::string(name) + "\" is an operator, not a field name");
  return Term(std::move(upper));
}

Term Term::Int(int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return Term(std::string(buf, r.ptr));
}

Term Term::Number(double value) {
  if (!std::isfinite(value)) throw XBaseError("a query number must be finite");
  if (value == 0) value = 0;  // no "-0"
  // Fixed notation: the expression language has no exponents.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) throw XBaseError("the number cannot be written in a query");
  return Term(std::string(buf, r.ptr));
}

Term Term::Text(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) throw XBaseError("a query text must be UTF-8");
  bool dq = false, sq = false;
  for (char c : utf8) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) throw XBaseError("a query text cannot hold control characters");
    dq = dq || c == '"';
    sq = sq || c == '\'';
  }
  if (dq && sq) throw XBaseError("a query text cannot hold both kinds of quote: " + std::string(utf8));
  const char q = dq ? '\'' : '"';
  return Term(q + std::string(utf8) + q);
}

Term Term::DateValue(Date d) {
  int y, m, day;
  d.ToYmd(&y, &m, &day);
  if (!IsValidYmd(y, m, day)) throw XBaseError("the date lies outside the years 1 to 9999");
  return Term("STOD(\"" + d.ToDtos() + "\")");
}

Term Term::Bool(bool value) { return Term(value ? ".T." : ".F."); }

Term Term::Call(std::string_view function, std::vector<Term> args) {
  const std::string name = Upper(function);
  const KnownFunction* known = nullptr;
  for (const KnownFunction& f : kKnownFunctions)
    if (name == f.name) known = &f;
  if (!known) throw XBaseError("unknown query function \"" + std::string(function) + "\"");
  if (args.size() < known->minArgs || args.size() > known->maxArgs)
    throw XBaseError(name + "() does not take " + std::to_string(args.size()) + " arguments");
  std::string text = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) text += ", ";
    text += args[i].text_;
  }
  return Term(text + ")");
}

Term Term::operator==(const Term& rhs) const { return Term(Operand(text_) + " = " + Operand(rhs.text_)); }
Term Term::operator!=(const Term& rhs) const { return Term(Operand(text_) + " <> " + Operand(rhs.text_)); }
Term Term::operator<(const Term& rhs) const { return Term(Operand(text_) + " < " + Operand(rhs.text_)); }
Term Term::operator<=(const Term& rhs) const { return Term(Operand(text_) + " <= " + Operand(rhs.text_)); }
Term Term::operator>(const Term& rhs) const { return Term(Operand(text_) + " > " + Operand(rhs.text_)); }
Term Term::operator>=(const Term& rhs) const { return Term(Operand(text_) + " >= " + Operand(rhs.text_)); }
Term Term::operator&&(const Term& rhs) const { return Term("(" + text_ + ") AND (" + rhs.text_ + ")"); }
Term Term::operator||(const Term& rhs) const { return Term("(" + text_ + ") OR (" + rhs.text_ + ")"); }
Term Term::operator!() const { return Term("NOT (" + text_ + ")"); }

Term Term::AnyOf(const Term& field, const std::vector<int64_t>& values) {
  if (values.empty()) throw XBaseError("AnyOf needs at least one value");
  std::string text = "(";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += " OR ";
    text += (field == Int(values[i])).text_;
  }
  return Term(text + ")");
}

}  // namespace xb
