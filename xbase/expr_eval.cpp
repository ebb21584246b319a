// The evaluator of xBase expressions: a compiled tree evaluated on raw record bytes, a row at a
// time or a block of rows a column test at a time. Evaluation never allocates: string results
// are views of the record, of constants, or of a slot of a scratch buffer sized at compile time.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "xbase/expr_internal.h"

namespace xb {

Value Value::Num(double v) {
  Value r;
  r.type = ValueType::Number;
  r.number = v;
  return r;
}

Value Value::Str(std::string bytes) {
  Value r;
  r.type = ValueType::String;
  r.text = std::move(bytes);
  return r;
}

Value Value::DateV(std::optional<Date> d) {
  Value r;
  r.type = ValueType::Date;
  r.date = d;
  return r;
}

Value Value::Bool(bool b) {
  Value r;
  r.type = ValueType::Logical;
  r.logical = b;
  return r;
}

namespace expr_internal {

const char* TypeName(ValueType t) {
  switch (t) {
    case ValueType::Number: return "Numeric";
    case ValueType::String: return "Character";
    case ValueType::Date: return "Date";
    case ValueType::Logical: return "Logical";
  }
  return "?";
}

namespace {

inline bool Test(int sign, Cmp op) {
  switch (op) {
    case Cmp::Eq: return sign == 0;
    case Cmp::Ne: return sign != 0;
    case Cmp::Lt: return sign < 0;
    case Cmp::Le: return sign <= 0;
    case Cmp::Gt: return sign > 0;
    case Cmp::Ge: return sign >= 0;
  }
  return false;
}

inline bool TestNum(double x, double y, Cmp op) {
  switch (op) {
    case Cmp::Eq: return x == y;
    case Cmp::Ne: return x != y;
    case Cmp::Lt: return x < y;
    case Cmp::Le: return x <= y;
    case Cmp::Gt: return x > y;
    case Cmp::Ge: return x >= y;
  }
  return false;
}

}  // namespace

Cmp Flip(Cmp op) {  // a op b  <=>  b Flip(op) a
  switch (op) {
    case Cmp::Lt: return Cmp::Gt;
    case Cmp::Le: return Cmp::Ge;
    case Cmp::Gt: return Cmp::Lt;
    case Cmp::Ge: return Cmp::Le;
    default: return op;
  }
}

Cmp Complement(Cmp op) {  // NOT (a op b)  <=>  a Complement(op) b, for total orders
  switch (op) {
    case Cmp::Eq: return Cmp::Ne;
    case Cmp::Ne: return Cmp::Eq;
    case Cmp::Lt: return Cmp::Ge;
    case Cmp::Le: return Cmp::Gt;
    case Cmp::Gt: return Cmp::Le;
    case Cmp::Ge: return Cmp::Lt;
  }
  return op;
}

// Byte comparison with the shorter side padded with blanks, so trailing blanks never matter.
int CompareStr(std::string_view x, std::string_view y) {
  const size_t n = std::min(x.size(), y.size());
  if (n) {
    int r = std::memcmp(x.data(), y.data(), n);
    if (r) return r;
  }
  for (size_t i = n; i < x.size(); ++i)
    if (x[i] != ' ') return static_cast<unsigned char>(x[i]) < ' ' ? -1 : 1;
  for (size_t i = n; i < y.size(); ++i)
    if (y[i] != ' ') return static_cast<unsigned char>(y[i]) < ' ' ? 1 : -1;
  return 0;
}

namespace {

// A malformed N field reads as 0 here, like a blank one, so that a test never throws halfway
// through a scan; a caller that asked (Ctx::malformed) is told, and leaves such rows out.
inline double NumText(const char* p, int len, const Ctx& c) {
  double v;
  const NumParse r = ParseNumeric(p, len, &v);
  if (r == NumParse::Ok) return v;
  if (r == NumParse::Bad && c.malformed) *c.malformed = true;
  return 0;
}

inline const char* FieldPtr(const Node& n, const uint8_t* rec) {
  return reinterpret_cast<const char*>(rec) + n.offset;
}

double ReadNum(const Node& n, const Ctx& c) {
  const char* p = FieldPtr(n, c.rec);
  int64_t m;
  if (n.fixedField && ReadFixed(p, n.length, n.decimals, n.plain, &m)) return FixedValue(m, n.decimals);
  return NumText(p, n.length, c);
}

inline bool InRange(const Node& n, const Ctx& c) {
  const char* p = FieldPtr(n, c.rec);
  int64_t m;
  bool in;
  if (n.fixedField && ReadFixed(p, n.length, n.decimals, n.plain, &m)) {
    in = m >= n.lo && m <= n.hi;
  } else {
    double v = NumText(p, n.length, c);
    in = (v > n.dlo || (n.loIncl && v == n.dlo)) && (v < n.dhi || (n.hiIncl && v == n.dhi));
  }
  return in != n.negate;
}

// Converts a computed count or position to an integer without undefined behaviour.
int64_t ToInt(double d) {
  if (!(d == d)) return 0;
  if (d > 1e15) return static_cast<int64_t>(1e15);
  if (d < -1e15) return static_cast<int64_t>(-1e15);
  return static_cast<int64_t>(d);
}

}  // namespace

// The 8 bytes DTOS gives: YYYYMMDD, or blanks for the empty date.
void WriteDateKey(int32_t jdn, char* out) {
  if (jdn == kNoDate) {
    std::memset(out, ' ', 8);
    return;
  }
  int y, m, d;
  Date{jdn}.ToYmd(&y, &m, &d);
  y = std::clamp(y, 0, 9999);
  out[0] = static_cast<char>('0' + y / 1000);
  out[1] = static_cast<char>('0' + y / 100 % 10);
  out[2] = static_cast<char>('0' + y / 10 % 10);
  out[3] = static_cast<char>('0' + y % 10);
  out[4] = static_cast<char>('0' + m / 10);
  out[5] = static_cast<char>('0' + m % 10);
  out[6] = static_cast<char>('0' + d / 10);
  out[7] = static_cast<char>('0' + d % 10);
}

namespace {

inline int32_t DateOrNone(const std::optional<Date>& d) { return d ? d->jdn : kNoDate; }

// STR: right-aligned in `len` characters with `dec` decimals (half away from zero),
// all stars when the number does not fit.
[[gnu::noinline]] void FormatStr(double v, int len, int dec, char* out) {
  char buf[1024];
  size_t n = 0;
  bool ok = std::isfinite(v);
  if (ok) {
    const double p = std::pow(10.0, dec);
    const double scaled = v * p;
    if (std::fabs(scaled) < 4503599627370496.0) v = std::round(scaled) / p;
    if (v == 0) v = 0;  // no "-0"
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, dec);
    ok = r.ec == std::errc() && r.ptr - buf <= len;
    n = static_cast<size_t>(r.ptr - buf);
  }
  if (!ok) {
    std::memset(out, '*', static_cast<size_t>(len));
    return;
  }
  const size_t pad = static_cast<size_t>(len) - n;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, buf, n);
}

// VAL: leading blanks, a sign, digits with an optional decimal point; stops at the
// first other character; 0 when no digits.
double ParseVal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlankChar(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  const size_t start = i;
  bool digits = false, dot = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') digits = true;
    else if (s[i] == '.' && !dot) dot = true;
    else break;
  }
  if (!digits) return 0;
  double v = 0;
  std::from_chars(s.data() + start, s.data() + i, v);  // out of range leaves 0
  return neg ? -v : v;
}

// Tells `c` when the text of a D field is neither a date nor blank; the usual text costs a word test.
inline void CheckDate(const char* p, int len, const Ctx& c) {
  if (len == 8 && IsPlainDate(p)) return;
  if (DateTextMalformed({p, static_cast<size_t>(len)})) *c.malformed = true;
}

// A date as the bytes comparisons use: a D field's stored bytes (so the order agrees with the
// bytes an index keeps), any other date as DTOS writes it.
std::string_view DateKey(const Node& n, const Ctx& c, char* buf) {
  if (n.kind == K::FieldDate) {
    if (c.malformed) CheckDate(FieldPtr(n, c.rec), n.length, c);
    return {FieldPtr(n, c.rec), static_cast<size_t>(n.length)};
  }
  WriteDateKey(EvalDate(n, c), buf);
  return {buf, 8};
}

int32_t AddDays(const Node& n, int32_t date, double days) {
  if (date == kNoDate || !std::isfinite(days)) return kNoDate;
  const double r = static_cast<double>(date) + std::trunc(days);
  if (r < static_cast<double>(n.lo) || r > static_cast<double>(n.hi)) return kNoDate;
  return static_cast<int32_t>(r);
}

bool EvalBoolOther(const Node& n, const Ctx& c);

}  // namespace

// The tests a filter spends its time in; everything else is in EvalBoolOther, which keeps this
// function's frame small.
bool EvalBool(const Node& n, const Ctx& c) {
  switch (n.kind) {
    case K::NumRange: return InRange(n, c);
    case K::NumSet: {
      int64_t m;
      if (!ReadFixed(FieldPtr(n, c.rec), n.length, n.decimals, n.plain, &m)) return EvalBool(*n.a, c);
      unsigned in = 0;  // no branch per range
      for (size_t i = 0; i < n.set.size(); i += 2)
        in |= static_cast<unsigned>(m >= n.set[i]) & static_cast<unsigned>(m <= n.set[i + 1]);
      return in != 0;
    }
    case K::And:
      for (const Node* k : n.kids)
        if (!EvalBool(*k, c)) return false;
      return true;
    case K::Or:
      for (const Node* k : n.kids)
        if (EvalBool(*k, c)) return true;
      return false;
    case K::Not: return !EvalBool(*n.a, c);
    case K::StrFieldCmp: {
      int r = std::memcmp(FieldPtr(n, c.rec), n.str.data(), static_cast<size_t>(n.length));
      return Test(r ? r : n.tail, n.fcmp);
    }
    case K::DateFieldCmp:
      if (c.malformed) CheckDate(FieldPtr(n, c.rec), n.length, c);
      if (n.length == 8) return Test(std::memcmp(FieldPtr(n, c.rec), n.str.data(), 8), n.fcmp);
      return Test(CompareStr({FieldPtr(n, c.rec), static_cast<size_t>(n.length)}, n.str), n.fcmp);
    case K::FieldBool: {
      const uint8_t b = c.rec[n.offset];
      return b == 'T' || b == 't' || b == 'Y' || b == 'y';
    }
    default: return EvalBoolOther(n, c);
  }
}

namespace {

[[gnu::noinline]] bool EvalBoolOther(const Node& n, const Ctx& c) {
  switch (n.kind) {
    case K::Const: return n.logical;
    case K::Deleted: return c.rec[0] == '*';
    case K::CmpNum: return TestNum(EvalNum(*n.a, c), EvalNum(*n.b, c), n.cmp);
    case K::CmpStr: return Test(CompareStr(EvalStr(*n.a, c), EvalStr(*n.b, c)), n.cmp);
    case K::CmpDate: {
      char ka[8], kb[8];
      return Test(CompareStr(DateKey(*n.a, c, ka), DateKey(*n.b, c, kb)), n.cmp);
    }
    case K::CmpBool: return (EvalBool(*n.a, c) == EvalBool(*n.b, c)) == (n.cmp == Cmp::Eq);
    case K::Contains: {
      std::string_view needle = EvalStr(*n.a, c);
      return !needle.empty() && EvalStr(*n.b, c).find(needle) != std::string_view::npos;
    }
    case K::Empty:
      switch (n.a->type) {
        case ValueType::Number: return EvalNum(*n.a, c) == 0;
        case ValueType::Date: return EvalDate(*n.a, c) == kNoDate;
        case ValueType::Logical: return !EvalBool(*n.a, c);
        case ValueType::String: {
          std::string_view s = EvalStr(*n.a, c);
          return std::all_of(s.begin(), s.end(), IsBlankChar);
        }
      }
      return false;
    case K::Iif: return EvalBool(*n.a, c) ? EvalBool(*n.b, c) : EvalBool(*n.c, c);
    default: return false;
  }
}

}  // namespace

double EvalNum(const Node& n, const Ctx& c) {
  switch (n.kind) {
    case K::Const: return n.num;
    case K::FieldNum: return ReadNum(n, c);
    case K::Neg: return -EvalNum(*n.a, c);
    case K::Add: return EvalNum(*n.a, c) + EvalNum(*n.b, c);
    case K::Sub: return EvalNum(*n.a, c) - EvalNum(*n.b, c);
    case K::Mul: return EvalNum(*n.a, c) * EvalNum(*n.b, c);
    case K::Div: {
      // Division by zero gives 0: a report column must not turn into a failed scan.
      const double x = EvalNum(*n.a, c), y = EvalNum(*n.b, c);
      return y == 0 ? 0 : x / y;
    }
    case K::DateDiff: {
      // A difference involving an empty date is 0.
      const int32_t x = EvalDate(*n.a, c), y = EvalDate(*n.b, c);
      return x == kNoDate || y == kNoDate ? 0 : static_cast<double>(x) - static_cast<double>(y);
    }
    case K::Val: return ParseVal(EvalStr(*n.a, c));
    case K::Len: return static_cast<double>(EvalStr(*n.a, c).size());
    case K::Year:
    case K::Month:
    case K::Day: {
      const int32_t d = EvalDate(*n.a, c);
      if (d == kNoDate) return 0;
      int y, m, dd;
      Date{d}.ToYmd(&y, &m, &dd);
      return n.kind == K::Year ? y : n.kind == K::Month ? m : dd;
    }
    case K::Int: return std::trunc(EvalNum(*n.a, c));
    case K::Abs: return std::fabs(EvalNum(*n.a, c));
    case K::Round: {
      const double v = EvalNum(*n.a, c);
      const int64_t d = std::clamp<int64_t>(ToInt(EvalNum(*n.b, c)), -15, 15);
      const double p = std::pow(10.0, static_cast<double>(d < 0 ? -d : d));
      const double scaled = d >= 0 ? v * p : v / p;
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return v;
      const double r = d >= 0 ? std::round(scaled) / p : std::round(scaled) * p;
      return r == 0 ? 0 : r;
    }
    case K::Iif: return EvalBool(*n.a, c) ? EvalNum(*n.b, c) : EvalNum(*n.c, c);
    default: return 0;
  }
}

int32_t EvalDate(const Node& n, const Ctx& c) {
  switch (n.kind) {
    case K::Const: return n.date;
    case K::FieldDate: {
      // Blank or impossible stored dates are the empty date (and impossible ones malformed).
      if (c.malformed) CheckDate(FieldPtr(n, c.rec), n.length, c);
      return DateOrNone(Date::FromDtos({FieldPtr(n, c.rec), static_cast<size_t>(n.length)}));
    }
    case K::Ctod: return DateOrNone(ParseCtod(EvalStr(*n.a, c), n.ctod));
    case K::Stod: return DateOrNone(Date::FromDtos(EvalStr(*n.a, c)));
    case K::DateAdd: return AddDays(n, EvalDate(*n.a, c), EvalNum(*n.b, c));
    case K::DateSub: return AddDays(n, EvalDate(*n.a, c), -EvalNum(*n.b, c));
    case K::Iif: return EvalBool(*n.a, c) ? EvalDate(*n.b, c) : EvalDate(*n.c, c);
    default: return kNoDate;
  }
}

std::string_view EvalStr(const Node& n, const Ctx& c) {
  switch (n.kind) {
    case K::Const: return n.str;
    case K::FieldStr: return {FieldPtr(n, c.rec), static_cast<size_t>(n.length)};
    case K::Concat: {
      const std::string_view x = EvalStr(*n.a, c), y = EvalStr(*n.b, c);
      char* out = c.scratch + n.slot;
      if (!x.empty()) std::memcpy(out, x.data(), x.size());
      if (!y.empty()) std::memcpy(out + x.size(), y.data(), y.size());
      return {out, x.size() + y.size()};
    }
    case K::Upper:
    case K::Lower: {
      // ASCII letters only: the bytes are in the table's code page, whose other letters have
      // no case mapping the engine could apply without a locale.
      const std::string_view x = EvalStr(*n.a, c);
      char* out = c.scratch + n.slot;
      const bool up = n.kind == K::Upper;
      for (size_t i = 0; i < x.size(); ++i) {
        char ch = x[i];
        if (up && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (!up && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        out[i] = ch;
      }
      return {out, x.size()};
    }
    case K::Trim:
    case K::Ltrim:
    case K::Alltrim: {
      std::string_view x = EvalStr(*n.a, c);
      if (n.kind != K::Ltrim)
        while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
      if (n.kind != K::Trim)
        while (!x.empty() && x.front() == ' ') x.remove_prefix(1);
      return x;
    }
    case K::Substr: {
      const std::string_view x = EvalStr(*n.a, c);
      const int64_t size = static_cast<int64_t>(x.size());
      int64_t start = ToInt(EvalNum(*n.b, c));
      start = start > 0 ? start - 1 : start == 0 ? 0 : std::max<int64_t>(0, size + start);
      if (start >= size) return {};
      int64_t count = n.c ? ToInt(EvalNum(*n.c, c)) : size - start;
      if (count <= 0) return {};
      return x.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(count, size - start)));
    }
    case K::Left:
    case K::Right: {
      const std::string_view x = EvalStr(*n.a, c);
      const int64_t count = std::clamp<int64_t>(ToInt(EvalNum(*n.b, c)), 0, static_cast<int64_t>(x.size()));
      const size_t k = static_cast<size_t>(count);
      return n.kind == K::Left ? x.substr(0, k) : x.substr(x.size() - k);
    }
    case K::Str: {
      char* out = c.scratch + n.slot;
      FormatStr(EvalNum(*n.a, c), n.strLen, n.strDec, out);
      return {out, static_cast<size_t>(n.strLen)};
    }
    case K::Dtos: {
      char* out = c.scratch + n.slot;
      WriteDateKey(EvalDate(*n.a, c), out);
      return {out, 8};
    }
    case K::Iif: return EvalBool(*n.a, c) ? EvalStr(*n.b, c) : EvalStr(*n.c, c);
    default: return {};
  }
}

}  // namespace expr_internal

using namespace expr_internal;

namespace {

// Runs `f` with a scratch buffer: on the stack, or on the heap for the rare expression whose text
// results need more than kStackScratch bytes.
template <typename F>
[[gnu::noinline]] auto WithScratch(int size, F&& f) {
  if (size <= kStackScratch) {
    char buf[kStackScratch];
    return f(buf);
  }
  std::unique_ptr<char[]> heap(new char[static_cast<size_t>(size)]);
  return f(heap.get());
}

}  // namespace

bool Expression::Matches(const uint8_t* record) const {
  const Impl& im = *impl_;
  if (im.root->type != ValueType::Logical)
    throw ExpressionError(im.text, std::string("the expression is ") + TypeName(im.root->type) + ", not a condition");
  if (im.scratchSize == 0) return EvalBool(*im.root, Ctx{record, nullptr});
  return WithScratch(im.scratchSize, [&](char* s) { return EvalBool(*im.root, Ctx{record, s}); });
}

namespace {

// The test `n` on text the word reader refused; a malformed read sets *malformed (when asked)
// and fails the test.
[[gnu::noinline]] bool SlowTest(const Node& n, const uint8_t* record, uint8_t* malformed) {
  bool bad = false;
  const bool in = EvalBool(n, Ctx{record, nullptr, malformed ? &bad : nullptr});
  if (!bad) return in;
  *malformed = 1;
  return false;
}

// match[i] &= the test `n` (NumRange or NumSet of a fixed field) on record i. One loop per test
// keeps the field's shape and bounds in registers; text ReadPlain refuses takes the full path.
// A row whose test read malformed text gets malformed[i] = 1 (when asked) and does not match.
[[gnu::noinline]] void TestColumn(const Node& n, const uint8_t* first, size_t count, size_t stride,
                                  uint8_t* match, uint8_t* malformed) {
  const PlainShape shape = n.plain;
  const char* const base = reinterpret_cast<const char*>(first) + n.offset;
  WithPlainReader(shape, [&](auto read) {
    const char* p = base;
    if (n.kind == K::NumRange) {
      const int64_t lo = n.lo, hi = n.hi;
      const bool negate = n.negate;
      for (size_t i = 0; i < count; ++i, p += stride) {
        int64_t m;
        bool in;
        if (read(p, shape, &m)) [[likely]] in = ((m >= lo) & (m <= hi)) != negate;
        else in = SlowTest(n, first + i * stride, malformed ? malformed + i : nullptr);
        match[i] &= static_cast<uint8_t>(in);
      }
      return 0;
    }
    const int64_t* set = n.set.data();
    const size_t setSize = n.set.size();
    for (size_t i = 0; i < count; ++i, p += stride) {
      int64_t m;
      unsigned in = 0;
      if (read(p, shape, &m)) [[likely]] {
        for (size_t r = 0; r < setSize; r += 2)
          in |= static_cast<unsigned>(m >= set[r]) & static_cast<unsigned>(m <= set[r + 1]);
      } else {
        in = SlowTest(n, first + i * stride, malformed ? malformed + i : nullptr);
      }
      match[i] &= static_cast<uint8_t>(in);
    }
    return 0;
  });
}

}  // namespace

void Expression::MatchBlock(const uint8_t* first, size_t count, size_t stride, uint8_t* match,
                            uint8_t* malformed) const {
  const Impl& im = *impl_;
  if (im.root->type != ValueType::Logical)
    throw ExpressionError(im.text, std::string("the expression is ") + TypeName(im.root->type) + ", not a condition");
  if (count == 0) return;
  // Every test is free of side effects, so running the column tests on rows an earlier test
  // already refused gives the same result as stopping at the first false.
  std::memset(match, 1, count);
  if (malformed) std::memset(malformed, 0, count);
  for (const Node* column : im.columns) TestColumn(*column, first, count, stride, match, malformed);
  if (im.rest.empty()) return;
  auto run = [&](char* scratch) {
    bool bad = false;
    for (size_t i = 0; i < count; ++i) {
      if (!match[i]) continue;
      const Ctx c{first + i * stride, scratch, malformed ? &bad : nullptr};
      for (const Node* test : im.rest)
        if (!EvalBool(*test, c) || bad) {
          match[i] = 0;
          break;
        }
      if (bad) {
        malformed[i] = 1;
        bad = false;
      }
    }
    return 0;
  };
  if (im.scratchSize == 0) run(nullptr);
  else WithScratch(im.scratchSize, run);
}

Value Expression::Evaluate(const uint8_t* record) const {
  const Impl& im = *impl_;
  return WithScratch(im.scratchSize, [&](char* s) {
    const Ctx c{record, s};
    switch (im.root->type) {
      case ValueType::Number: return Value::Num(EvalNum(*im.root, c));
      case ValueType::String: return Value::Str(std::string(EvalStr(*im.root, c)));
      case ValueType::Date: {
        const int32_t d = EvalDate(*im.root, c);
        return Value::DateV(d == kNoDate ? std::nullopt : std::optional<Date>(Date{d}));
      }
      case ValueType::Logical: break;
    }
    return Value::Bool(EvalBool(*im.root, c));
  });
}

}  // namespace xb
