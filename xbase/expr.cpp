// xBase expressions. A recursive-descent parser type-checks as it goes and builds a tree of
// typed nodes; constant subtrees are folded, and a comparison of a field with a constant becomes
// a node that tests the raw field bytes. Evaluation never allocates: string results are views of
// the record, of constants, or of a slot of a scratch buffer sized at compile time.
#include "xbase/expr.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "xbase/codec.h"
#include "xbase/error.h"
#include "xbase/plain_number.h"
#include "xbase/record.h"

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

namespace {

using namespace plain;

constexpr int kMaxParenDepth = 200;   // parentheses and call arguments
constexpr int kMaxTreeDepth = 400;    // evaluation recursion
constexpr int64_t kMaxScratch = 1 << 20;
constexpr int kStackScratch = 4096;
constexpr int32_t kNoDate = std::numeric_limits<int32_t>::min();
// Beyond every scaled value such a field can hold; bounds past it are clamped here.
constexpr int64_t kFixedClamp = 2000000000000000;
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

enum class Cmp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

enum class K : uint8_t {
  Const,
  FieldNum, FieldStr, FieldDate, FieldBool, Deleted,
  And, Or, Not,
  CmpNum, CmpStr, CmpDate, CmpBool, Contains,
  NumRange,      // N field within numeric bounds; reads the field text as a scaled integer
  NumSet,        // N field in a union of ranges (AND / OR / NOT of NumRange on one field)
  StrFieldCmp,   // C field against a constant, memcmp with blank padding
  DateFieldCmp,  // D field against a constant, on the stored YYYYMMDD bytes
  Neg, Add, Sub, Mul, Div, DateAdd, DateSub, DateDiff, Concat,
  Ctod, Dtos, Stod, Empty, Upper, Lower, Trim, Ltrim, Alltrim, Str, Val, Substr, Left, Right,
  Len, Year, Month, Day, Iif, Int, Abs, Round,
};

struct Node {
  K kind = K::Const;
  ValueType type = ValueType::Logical;
  Cmp cmp = Cmp::Eq;    // comparisons: as written, a <cmp> b
  Cmp fcmp = Cmp::Eq;   // StrFieldCmp / DateFieldCmp: field <fcmp> constant
  bool negate = false;  // NumRange: true when the test is "outside the bounds"
  bool fixedField = false;  // N field short enough for FastFixed
  PlainShape plain;         // fixed fields: how ReadPlain reads the text
  CtodFormat ctod = CtodFormat::DMY;
  Node* a = nullptr;
  Node* b = nullptr;
  Node* c = nullptr;
  std::vector<Node*> kids;  // And / Or
  int offset = 0, length = 0, decimals = 0;  // the field read by this node
  // Constant payload.
  double num = 0;
  int32_t date = kNoDate;
  bool logical = false;
  std::string str;  // also: padded constant of StrFieldCmp, key of DateFieldCmp
  // NumRange: scaled bounds lo..hi, and dlo..dhi for text FastFixed does not read.
  // DateAdd/DateSub: lo..hi are the representable day numbers.
  int64_t lo = 0, hi = 0;
  double dlo = 0, dhi = 0;
  bool loIncl = true, hiIncl = true;
  // NumSet: sorted, disjoint, inclusive ranges of scaled values lo0, hi0, lo1, hi1, ...; `a` is
  // an equivalent test used when the field text is not in its written form.
  std::vector<int64_t> set;
  int tail = 0;  // StrFieldCmp: how blanks compare with the constant's bytes past the field
  int strLen = 10, strDec = 0;
  int maxLen = 0;  // string nodes: longest result
  int slot = -1;   // string nodes that build text: offset of their result in the scratch
  int depth = 1;
  size_t begin = 0, end = 0;  // source text of this node
};

struct Ctx {
  const uint8_t* rec;
  char* scratch;
  // Set when a test read a number or date field whose text is malformed (null: not asked).
  bool* malformed = nullptr;
};

const char* TypeName(ValueType t) {
  switch (t) {
    case ValueType::Number: return "Numeric";
    case ValueType::String: return "Character";
    case ValueType::Date: return "Date";
    case ValueType::Logical: return "Logical";
  }
  return "?";
}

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


// The double a scaled value stands for: the correctly rounded value of its decimal text, which
// is what ParseNumeric gives for the same text.
inline double FixedValue(int64_t m, int dec) { return static_cast<double>(m) / kPow10[dec]; }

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

inline int32_t DateOrNone(const std::optional<Date>& d) { return d ? d->jdn : kNoDate; }

inline bool IsBlankChar(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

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

// ---- sets of integers as sorted, disjoint, inclusive ranges ----

using Ranges = std::vector<int64_t>;
constexpr int64_t kMinInt = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInt = std::numeric_limits<int64_t>::max();

Ranges Normalise(std::vector<std::pair<int64_t, int64_t>> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](const auto& r) { return r.first > r.second; }), v.end());
  std::sort(v.begin(), v.end());
  Ranges out;
  for (const auto& [lo, hi] : v) {
    if (!out.empty() && (out.back() == kMaxInt || lo <= out.back() + 1)) {
      out.back() = std::max(out.back(), hi);
    } else {
      out.push_back(lo);
      out.push_back(hi);
    }
  }
  return out;
}

std::vector<std::pair<int64_t, int64_t>> Pairs(const Ranges& r) {
  std::vector<std::pair<int64_t, int64_t>> v;
  for (size_t i = 0; i < r.size(); i += 2) v.emplace_back(r[i], r[i + 1]);
  return v;
}

Ranges Unite(const Ranges& x, const Ranges& y) {
  auto v = Pairs(x);
  for (const auto& p : Pairs(y)) v.push_back(p);
  return Normalise(std::move(v));
}

Ranges Meet(const Ranges& x, const Ranges& y) {
  std::vector<std::pair<int64_t, int64_t>> v;
  for (const auto& [a, b] : Pairs(x))
    for (const auto& [c, d] : Pairs(y)) v.emplace_back(std::max(a, c), std::min(b, d));
  return Normalise(std::move(v));
}

Ranges Complement(const Ranges& x) {
  Ranges out;
  int64_t next = kMinInt;  // smallest value not yet covered
  for (size_t i = 0; i < x.size(); i += 2) {
    if (x[i] > next) {
      out.push_back(next);
      out.push_back(x[i] - 1);
    }
    if (x[i + 1] == kMaxInt) return out;
    next = x[i + 1] + 1;
  }
  out.push_back(next);
  out.push_back(kMaxInt);
  return out;
}

bool EvalBool(const Node& n, const Ctx& c);
double EvalNum(const Node& n, const Ctx& c);
int32_t EvalDate(const Node& n, const Ctx& c);
std::string_view EvalStr(const Node& n, const Ctx& c);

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

bool NeedsSlot(K k) {
  return k == K::Concat || k == K::Upper || k == K::Lower || k == K::Str || k == K::Dtos;
}

// Gives every text-building node of the tree its own part of the scratch buffer.
int64_t AssignSlots(Node* n, int64_t offset) {
  for (Node* k : {n->a, n->b, n->c})
    if (k) offset = AssignSlots(k, offset);
  for (Node* k : n->kids) offset = AssignSlots(k, offset);
  if (NeedsSlot(n->kind)) {
    n->slot = static_cast<int>(offset);
    offset += n->maxLen;
    if (offset > kMaxScratch) n->slot = -1;  // reported by the caller
  }
  return offset;
}

bool IsComparison(K k) {
  return k == K::CmpNum || k == K::CmpStr || k == K::CmpDate || k == K::CmpBool || k == K::NumRange ||
         k == K::StrFieldCmp || k == K::DateFieldCmp;
}

struct FunctionInfo {
  const char* name;
  K kind;
  int minArgs, maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {"CTOD", K::Ctod, 1, 1},   {"DTOS", K::Dtos, 1, 1},       {"STOD", K::Stod, 1, 1},
    {"EMPTY", K::Empty, 1, 1}, {"UPPER", K::Upper, 1, 1},     {"LOWER", K::Lower, 1, 1},
    {"TRIM", K::Trim, 1, 1},   {"RTRIM", K::Trim, 1, 1},      {"LTRIM", K::Ltrim, 1, 1},
    {"ALLTRIM", K::Alltrim, 1, 1}, {"STR", K::Str, 1, 3},     {"VAL", K::Val, 1, 1},
    {"SUBSTR", K::Substr, 2, 3}, {"LEFT", K::Left, 2, 2},     {"RIGHT", K::Right, 2, 2},
    {"LEN", K::Len, 1, 1},     {"YEAR", K::Year, 1, 1},       {"MONTH", K::Month, 1, 1},
    {"DAY", K::Day, 1, 1},     {"IIF", K::Iif, 3, 3},         {"IF", K::Iif, 3, 3},
    {"DELETED", K::Deleted, 0, 0}, {"INT", K::Int, 1, 1},     {"ABS", K::Abs, 1, 1},
    {"ROUND", K::Round, 2, 2},
};

bool SameNoCase(std::string_view x, std::string_view y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    char p = x[i], q = y[i];
    if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 32);
    if (q >= 'a' && q <= 'z') q = static_cast<char>(q - 32);
    if (p != q) return false;
  }
  return true;
}

inline bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
inline bool IsIdentStart(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; }
inline bool IsIdentChar(char ch) { return IsIdentStart(ch) || IsDigit(ch); }

enum class Tok {
  End, Number, String, Ident, Logical, LParen, RParen, Comma, And, Or, Not,
  Eq, EqEq, Ne, Lt, Le, Gt, Ge, Dollar, Plus, Minus, Star, Slash,
};

struct Token {
  Tok kind = Tok::End;
  size_t pos = 0, end = 0;
  double num = 0;
  bool logical = false;
  std::string_view text;  // identifier, or the contents of a string literal
};

bool IsCmpTok(Tok t) {
  return t == Tok::Eq || t == Tok::EqEq || t == Tok::Ne || t == Tok::Lt || t == Tok::Le || t == Tok::Gt ||
         t == Tok::Ge || t == Tok::Dollar;
}

// A compiled expression.
struct Program {
  std::string text;
  std::vector<std::unique_ptr<Node>> nodes;  // owns every node; the tree holds plain pointers
  Node* root = nullptr;
  int scratchSize = 0;
  std::vector<Expression::IndexTerm> terms;
  // MatchBlock's plan: the conjuncts of a top-level AND (or the lone root) that test a fixed N
  // field, run a column at a time, and the other conjuncts, run on the rows still matching.
  std::vector<const Node*> columns, rest;
  std::vector<int> numberAndDateFields;  // FieldsRead, sorted
};

class Compiler {
 public:
  Compiler(Program& impl, const std::vector<FieldDef>& fields, const Codec& codec,
           const Options& options)
      : impl_(impl), text_(impl.text), fields_(fields), codec_(codec), options_(options) {
    minDate_ = Date::FromYmd(1, 1, 1).jdn;
    maxDate_ = Date::FromYmd(9999, 12, 31).jdn;
  }

  void Run() {
    Next();
    if (tok_.kind == Tok::End) Fail(0, "the expression is empty");
    Node* root = ParseOr(0);
    if (tok_.kind == Tok::RParen) Fail(tok_.pos, "')' without a matching '('");
    if (tok_.kind != Tok::End) Fail(tok_.pos, "unexpected " + Describe(tok_) + " after a complete expression");
    CollectIndexTerms(root);
    root = Optimise(root);
    const int64_t scratch = AssignSlots(root, 0);
    if (scratch > kMaxScratch) Fail(0, "the text results of the expression are too long");
    impl_.root = root;
    impl_.scratchSize = static_cast<int>(scratch);
    PlanColumns(root);
  }

 private:
  [[noreturn]] void Fail(size_t pos, const std::string& reason) const {
    throw ExpressionError(text_, reason + " at position " + std::to_string(pos + 1));
  }

  std::string Describe(const Token& t) const {
    if (t.kind == Tok::End) return "end of expression";
    std::string s(text_.substr(t.pos, std::min<size_t>(t.end - t.pos, 30)));
    return "'" + s + "'";
  }

  // ---- lexer ----

  void Next() {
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
    if (IsDigit(ch) || (ch == '.' && IsDigit(next))) return LexNumber();
    if (ch == '.') return LexDotted();
    if (IsIdentStart(ch)) {
      size_t e = pos_;
      while (e < n && IsIdentChar(text_[e])) ++e;
      tok_.text = std::string_view(text_).substr(pos_, e - pos_);
      tok_.kind = SameNoCase(tok_.text, "AND") ? Tok::And
                  : SameNoCase(tok_.text, "OR") ? Tok::Or
                  : SameNoCase(tok_.text, "NOT") ? Tok::Not
                                                 : Tok::Ident;
      return Take(e - pos_);
    }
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
      case '!': return next == '=' ? Take(2, Tok::Ne) : Take(1, Tok::Not);
      case '<':
        if (next == '=') return Take(2, Tok::Le);
        if (next == '>') return Take(2, Tok::Ne);
        return Take(1, Tok::Lt);
      case '>': return next == '=' ? Take(2, Tok::Ge) : Take(1, Tok::Gt);
      default: break;
    }
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u >= 0x7F) {
      static const char* hex = "0123456789ABCDEF";
      Fail(pos_, std::string("unexpected byte 0x") + hex[u >> 4] + hex[u & 15]);
    }
    Fail(pos_, std::string("unexpected character '") + ch + "'");
  }

  void Take(size_t len, Tok kind) {
    tok_.kind = kind;
    Take(len);
  }
  void Take(size_t len) {
    pos_ += len;
    tok_.end = pos_;
  }

  void LexNumber() {
    size_t e = pos_;
    while (e < text_.size() && IsDigit(text_[e])) ++e;
    if (e + 1 < text_.size() && text_[e] == '.' && IsDigit(text_[e + 1])) {
      ++e;
      while (e < text_.size() && IsDigit(text_[e])) ++e;
    }
    double v = 0;
    auto r = std::from_chars(text_.data() + pos_, text_.data() + e, v);
    if (r.ec != std::errc() || r.ptr != text_.data() + e) Fail(pos_, "number out of range");
    tok_.kind = Tok::Number;
    tok_.num = v;
    Take(e - pos_);
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  void LexDotted() {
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

  // ---- nodes ----

  Node* New(K kind, ValueType type, size_t begin, size_t end) {
    impl_.nodes.push_back(std::make_unique<Node>());
    Node* n = impl_.nodes.back().get();
    n->kind = kind;
    n->type = type;
    n->begin = begin;
    n->end = end;
    return n;
  }

  Node* NewUnary(K kind, ValueType type, Node* a, size_t begin) { return NewOp(kind, type, a, nullptr, begin); }

  Node* NewOp(K kind, ValueType type, Node* a, Node* b, size_t begin) {
    Node* n = New(kind, type, begin, (b ? b : a)->end);
    n->a = a;
    n->b = b;
    return n;
  }

  // Depth check and constant folding of a finished node.
  Node* Finish(Node* n) {
    int depth = 0;
    bool constant = true, any = false;
    for (Node* k : {n->a, n->b, n->c})
      if (k) {
        depth = std::max(depth, k->depth);
        constant = constant && k->kind == K::Const;
        any = true;
      }
    for (Node* k : n->kids) {
      depth = std::max(depth, k->depth);
      constant = constant && k->kind == K::Const;
      any = true;
    }
    n->depth = depth + 1;
    if (n->depth > kMaxTreeDepth) Fail(n->begin, "the expression is nested too deeply");
    return constant && any ? Fold(n) : n;
  }

  Node* Fold(Node* n) {
    std::vector<char> scratch(static_cast<size_t>(AssignSlots(n, 0)));
    const Ctx c{nullptr, scratch.data()};
    Node* k = New(K::Const, n->type, n->begin, n->end);
    switch (n->type) {
      case ValueType::Number: k->num = EvalNum(*n, c); break;
      case ValueType::Date: k->date = EvalDate(*n, c); break;
      case ValueType::Logical: k->logical = EvalBool(*n, c); break;
      case ValueType::String:
        k->str = std::string(EvalStr(*n, c));
        k->maxLen = static_cast<int>(k->str.size());
        break;
    }
    return k;
  }

  void Want(const Node* n, ValueType t, const std::string& what) const {
    if (n->type != t)
      Fail(n->begin, what + " must be " + TypeName(t) + ", not " + TypeName(n->type));
  }

  // ---- grammar: OR < AND < NOT < comparison < + - < * / < unary sign < primary ----

  Node* ParseOr(int depth) {
    if (depth > kMaxParenDepth) Fail(tok_.pos, "the expression is nested too deeply");
    return ParseChain(depth, Tok::Or);
  }

  Node* ParseChain(int depth, Tok op) {
    Node* first = op == Tok::Or ? ParseChain(depth, Tok::And) : ParseNot(depth);
    if (tok_.kind != op) return first;
    const K kind = op == Tok::Or ? K::Or : K::And;
    const char* name = op == Tok::Or ? "an operand of OR" : "an operand of AND";
    Want(first, ValueType::Logical, name);
    Node* n = New(kind, ValueType::Logical, first->begin, first->end);
    AddOperand(n, first);
    while (tok_.kind == op) {
      Next();
      Node* next = op == Tok::Or ? ParseChain(depth, Tok::And) : ParseNot(depth);
      Want(next, ValueType::Logical, name);
      AddOperand(n, next);
      n->end = next->end;
    }
    return Finish(n);
  }

  static void AddOperand(Node* chain, Node* operand) {
    if (operand->kind == chain->kind) chain->kids.insert(chain->kids.end(), operand->kids.begin(), operand->kids.end());
    else chain->kids.push_back(operand);
  }

  Node* ParseNot(int depth) {
    std::vector<size_t> nots;
    while (tok_.kind == Tok::Not) {
      nots.push_back(tok_.pos);
      Next();
    }
    Node* x = ParseCompare(depth);
    for (size_t i = nots.size(); i-- > 0;) {
      Want(x, ValueType::Logical, "the operand of NOT");
      x = Finish(NewUnary(K::Not, ValueType::Logical, x, nots[i]));
    }
    return x;
  }

  Node* ParseCompare(int depth) {
    Node* left = ParseAdd(depth);
    if (!IsCmpTok(tok_.kind)) return left;
    const Tok op = tok_.kind;
    const size_t opPos = tok_.pos;
    Next();
    Node* right = ParseAdd(depth);
    if (IsCmpTok(tok_.kind)) Fail(tok_.pos, "comparisons cannot be chained; join them with AND");
    return MakeCompare(op, opPos, left, right);
  }

  Node* MakeCompare(Tok op, size_t opPos, Node* a, Node* b) {
    if (op == Tok::Dollar) {
      Want(a, ValueType::String, "the left operand of $");
      Want(b, ValueType::String, "the right operand of $");
      return Finish(NewOp(K::Contains, ValueType::Logical, a, b, a->begin));
    }
    if (a->type != b->type) {
      const std::string reason = std::string("cannot compare ") + TypeName(a->type) + " with " + TypeName(b->type);
      // A field on either side makes it the table's fault: its stored type is not the one meant.
      for (const Node* side : {a, b})
        if (const FieldDef* f = FieldOf(side))
          throw FieldTypeError(std::string(text_),
                               reason + " at position " + std::to_string(opPos + 1) + " (field " + f->name + " is " +
                                   TypeName(side->type) + ")",
                               f->name);
      Fail(opPos, reason);
    }
    Cmp cmp = Cmp::Eq;
    switch (op) {
      case Tok::Ne: cmp = Cmp::Ne; break;
      case Tok::Lt: cmp = Cmp::Lt; break;
      case Tok::Le: cmp = Cmp::Le; break;
      case Tok::Gt: cmp = Cmp::Gt; break;
      case Tok::Ge: cmp = Cmp::Ge; break;
      default: break;
    }
    K kind = K::CmpNum;
    switch (a->type) {
      case ValueType::Number: kind = K::CmpNum; break;
      case ValueType::String: kind = K::CmpStr; break;
      case ValueType::Date: kind = K::CmpDate; break;
      case ValueType::Logical:
        if (cmp != Cmp::Eq && cmp != Cmp::Ne) Fail(opPos, "logical values can only be compared with =, == or <>");
        kind = K::CmpBool;
        break;
    }
    Node* n = NewOp(kind, ValueType::Logical, a, b, a->begin);
    n->cmp = cmp;
    n = Finish(n);
    if (n->kind == K::Const) return n;
    // A field against a constant tests the field bytes directly.
    Node* field = a;
    Node* constant = b;
    Cmp fcmp = cmp;
    if (a->kind == K::Const) {
      field = b;
      constant = a;
      fcmp = Flip(cmp);
    }
    if (constant->kind != K::Const) return n;
    if (field->kind == K::FieldNum && !std::isnan(constant->num)) MakeNumRange(n, field, fcmp, constant->num);
    else if (field->kind == K::FieldStr) MakeStrFieldCmp(n, field, fcmp, constant->str);
    else if (field->kind == K::FieldDate) MakeDateFieldCmp(n, field, fcmp, constant->date);
    return n;
  }

  static void CopyField(Node* n, const Node* field) {
    n->offset = field->offset;
    n->length = field->length;
    n->decimals = field->decimals;
    n->fixedField = field->fixedField;
    n->plain = field->plain;
  }

  // The least scaled value m of a field with `dec` decimals whose number is >= v (atLeast), or the
  // greatest whose number is <= v; clamped past the values such a field can hold.
  static int64_t Threshold(double v, int dec, bool atLeast) {
    const double limit = static_cast<double>(kFixedClamp);
    const double guess = atLeast ? std::ceil(v * kPow10[dec]) : std::floor(v * kPow10[dec]);
    if (!(guess > -limit)) return -kFixedClamp;  // also -inf
    if (!(guess < limit)) return kFixedClamp;
    int64_t m = static_cast<int64_t>(guess);
    // The guess is off by at most one; step to the exact threshold.
    if (atLeast) {
      while (m > -kFixedClamp && FixedValue(m - 1, dec) >= v) --m;
      while (m < kFixedClamp && FixedValue(m, dec) < v) ++m;
    } else {
      while (m < kFixedClamp && FixedValue(m + 1, dec) <= v) ++m;
      while (m > -kFixedClamp && FixedValue(m, dec) > v) --m;
    }
    return m;
  }

  static void MakeNumRange(Node* n, const Node* field, Cmp op, double v) {
    n->kind = K::NumRange;
    CopyField(n, field);
    const int dec = field->fixedField ? field->decimals : 0;
    const double inf = std::numeric_limits<double>::infinity();
    n->lo = std::numeric_limits<int64_t>::min();
    n->hi = std::numeric_limits<int64_t>::max();
    n->dlo = -inf;
    n->dhi = inf;
    switch (op) {
      case Cmp::Eq:
      case Cmp::Ne:
        n->dlo = n->dhi = v;
        n->lo = Threshold(v, dec, true);
        n->hi = Threshold(v, dec, false);  // below lo when no value equals v
        n->negate = op == Cmp::Ne;
        break;
      case Cmp::Lt:
        n->dhi = v;
        n->hiIncl = false;
        n->hi = Threshold(v, dec, true) - 1;
        break;
      case Cmp::Le:
        n->dhi = v;
        n->hi = Threshold(v, dec, false);
        break;
      case Cmp::Gt:
        n->dlo = v;
        n->loIncl = false;
        n->lo = Threshold(v, dec, false) + 1;
        break;
      case Cmp::Ge:
        n->dlo = v;
        n->lo = Threshold(v, dec, true);
        break;
    }
  }

  static void MakeStrFieldCmp(Node* n, const Node* field, Cmp op, const std::string& value) {
    n->kind = K::StrFieldCmp;
    CopyField(n, field);
    n->fcmp = op;
    const size_t len = static_cast<size_t>(field->length);
    if (value.size() <= len) {
      n->str = value + std::string(len - value.size(), ' ');
      n->tail = 0;
    } else {
      n->str = value.substr(0, len);
      n->tail = CompareStr({}, std::string_view(value).substr(len));
    }
  }

  static void MakeDateFieldCmp(Node* n, const Node* field, Cmp op, int32_t date) {
    n->kind = K::DateFieldCmp;
    CopyField(n, field);
    n->fcmp = op;
    n->str.assign(8, ' ');
    WriteDateKey(date, n->str.data());
  }

  Node* ParseAdd(int depth) {
    Node* left = ParseMul(depth);
    while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
      const bool plus = tok_.kind == Tok::Plus;
      const size_t opPos = tok_.pos;
      Next();
      Node* right = ParseMul(depth);
      left = plus ? MakePlus(opPos, left, right) : MakeMinus(opPos, left, right);
    }
    return left;
  }

  Node* MakePlus(size_t opPos, Node* a, Node* b) {
    const ValueType ta = a->type, tb = b->type;
    if (ta == ValueType::Number && tb == ValueType::Number)
      return Finish(NewOp(K::Add, ValueType::Number, a, b, a->begin));
    if (ta == ValueType::String && tb == ValueType::String) {
      Node* n = NewOp(K::Concat, ValueType::String, a, b, a->begin);
      n->maxLen = a->maxLen + b->maxLen;
      if (n->maxLen > kMaxScratch) Fail(opPos, "the text result is too long");
      return Finish(n);
    }
    if (ta == ValueType::Date && tb == ValueType::Number) return MakeDateShift(K::DateAdd, a, b, a->begin);
    if (ta == ValueType::Number && tb == ValueType::Date) {
      Node* n = MakeDateShift(K::DateAdd, b, a, a->begin);
      return n;
    }
    Fail(opPos, std::string("cannot add ") + TypeName(ta) + " and " + TypeName(tb));
  }

  Node* MakeMinus(size_t opPos, Node* a, Node* b) {
    const ValueType ta = a->type, tb = b->type;
    if (ta == ValueType::Number && tb == ValueType::Number)
      return Finish(NewOp(K::Sub, ValueType::Number, a, b, a->begin));
    if (ta == ValueType::Date && tb == ValueType::Number) return MakeDateShift(K::DateSub, a, b, a->begin);
    if (ta == ValueType::Date && tb == ValueType::Date)
      return Finish(NewOp(K::DateDiff, ValueType::Number, a, b, a->begin));
    Fail(opPos, std::string("cannot subtract ") + TypeName(tb) + " from " + TypeName(ta));
  }

  Node* MakeDateShift(K kind, Node* date, Node* days, size_t begin) {
    Node* n = NewOp(kind, ValueType::Date, date, days, begin);
    n->end = std::max(date->end, days->end);
    n->lo = minDate_;
    n->hi = maxDate_;
    return Finish(n);
  }

  Node* ParseMul(int depth) {
    Node* left = ParseUnary(depth);
    while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash) {
      const bool mul = tok_.kind == Tok::Star;
      const size_t opPos = tok_.pos;
      Next();
      Node* right = ParseUnary(depth);
      if (left->type != ValueType::Number || right->type != ValueType::Number)
        Fail(opPos, std::string(mul ? "cannot multiply " : "cannot divide ") + TypeName(left->type) + " and " +
                        TypeName(right->type));
      left = Finish(NewOp(mul ? K::Mul : K::Div, ValueType::Number, left, right, left->begin));
    }
    return left;
  }

  Node* ParseUnary(int depth) {
    std::vector<std::pair<bool, size_t>> signs;  // (minus, position)
    while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
      signs.emplace_back(tok_.kind == Tok::Minus, tok_.pos);
      Next();
    }
    Node* x = ParsePrimary(depth);
    for (size_t i = signs.size(); i-- > 0;) {
      Want(x, ValueType::Number, "the operand of a sign");
      if (signs[i].first) x = Finish(NewUnary(K::Neg, ValueType::Number, x, signs[i].second));
    }
    return x;
  }

  Node* ParsePrimary(int depth) {
    const Token t = tok_;
    switch (t.kind) {
      case Tok::Number: {
        Next();
        Node* n = New(K::Const, ValueType::Number, t.pos, t.end);
        n->num = t.num;
        return n;
      }
      case Tok::String: {
        Next();
        Node* n = New(K::Const, ValueType::String, t.pos, t.end);
        try {
          n->str = codec_.Encode(t.text);
        } catch (const XBaseError&) {
          Fail(t.pos, "the text cannot be written in code page " + codec_.codePage());
        }
        if (static_cast<int64_t>(n->str.size()) > kMaxScratch) Fail(t.pos, "the text is too long");
        n->maxLen = static_cast<int>(n->str.size());
        return n;
      }
      case Tok::Logical: {
        Next();
        Node* n = New(K::Const, ValueType::Logical, t.pos, t.end);
        n->logical = t.logical;
        return n;
      }
      case Tok::LParen: {
        Next();
        Node* inner = ParseOr(depth + 1);
        if (tok_.kind != Tok::RParen) Fail(tok_.pos, "expected ')' to close the '(' at position " + std::to_string(t.pos + 1) + ", found " + Describe(tok_));
        Next();
        return inner;
      }
      case Tok::Ident:
        Next();
        if (tok_.kind == Tok::LParen) return ParseCall(t, depth);
        return MakeField(t);
      case Tok::End: Fail(t.pos, "unexpected end of expression");
      default: Fail(t.pos, "unexpected " + Describe(t));
    }
  }

  // The table field a node reads as it stands, or null.
  const FieldDef* FieldOf(const Node* n) const {
    if (n->kind != K::FieldNum && n->kind != K::FieldStr && n->kind != K::FieldDate && n->kind != K::FieldBool) return nullptr;
    for (const FieldDef& f : fields_)
      if (f.offset == n->offset && f.length == n->length) return &f;
    return nullptr;
  }

  Node* MakeField(const Token& t) {
    const int i = FindField(fields_, t.text);
    if (i < 0) Fail(t.pos, "unknown field '" + std::string(t.text) + "'");
    const FieldDef& f = fields_[static_cast<size_t>(i)];
    K kind = K::FieldStr;
    ValueType type = ValueType::String;
    switch (f.type) {
      case FieldType::Character: break;
      case FieldType::Numeric:
      case FieldType::Float: kind = K::FieldNum; type = ValueType::Number; break;
      case FieldType::Date: kind = K::FieldDate; type = ValueType::Date; break;
      case FieldType::Logical: kind = K::FieldBool; type = ValueType::Logical; break;
      case FieldType::Memo: Fail(t.pos, "memo field " + f.name + " cannot be used in an expression");
    }
    Node* n = New(kind, type, t.pos, t.end);
    n->offset = f.offset;
    n->length = f.length;
    n->decimals = f.decimals;
    n->fixedField = kind == K::FieldNum && f.decimals >= 0 && f.decimals < f.length && f.length <= kMaxFixedFieldLength;
    if (n->fixedField) n->plain = MakePlainShape(f.length, f.decimals);
    n->maxLen = f.length;
    if (kind == K::FieldNum || kind == K::FieldDate) {
      std::vector<int>& read = impl_.numberAndDateFields;
      const auto at = std::lower_bound(read.begin(), read.end(), i);
      if (at == read.end() || *at != i) read.insert(at, i);
    }
    return n;
  }

  Node* ParseCall(const Token& name, int depth) {
    Next();  // '('
    std::vector<Node*> args;
    if (tok_.kind != Tok::RParen) {
      for (;;) {
        args.push_back(ParseOr(depth + 1));
        if (tok_.kind != Tok::Comma) break;
        Next();
      }
    }
    if (tok_.kind != Tok::RParen)
      Fail(tok_.pos, "expected ',' or ')' in the arguments of " + std::string(name.text) + ", found " + Describe(tok_));
    const size_t end = tok_.end;
    Next();
    const FunctionInfo* fn = nullptr;
    for (const FunctionInfo& f : kFunctions)
      if (SameNoCase(name.text, f.name)) fn = &f;
    if (!fn) Fail(name.pos, "unknown function " + std::string(name.text) + "()");
    const int count = static_cast<int>(args.size());
    if (count < fn->minArgs || count > fn->maxArgs) {
      std::string want = std::to_string(fn->minArgs);
      if (fn->maxArgs != fn->minArgs) want += " to " + std::to_string(fn->maxArgs);
      Fail(name.pos, std::string(fn->name) + "() takes " + want + " argument" + (fn->maxArgs == 1 ? "" : "s") +
                         ", not " + std::to_string(count));
    }
    const std::string fname = fn->name;
    auto arg = [&](size_t i) { return "argument " + std::to_string(i + 1) + " of " + fname + "()"; };
    const ValueType N = ValueType::Number, S = ValueType::String, D = ValueType::Date, L = ValueType::Logical;
    Node* n = New(fn->kind, N, name.pos, end);
    n->a = count > 0 ? args[0] : nullptr;
    n->b = count > 1 ? args[1] : nullptr;
    n->c = count > 2 ? args[2] : nullptr;
    switch (fn->kind) {
      case K::Ctod:
      case K::Stod:
        Want(n->a, S, arg(0));
        n->type = D;
        n->ctod = options_.ctodFormat;
        break;
      case K::Dtos:
        Want(n->a, D, arg(0));
        n->type = S;
        n->maxLen = 8;
        break;
      case K::Empty: n->type = L; break;
      case K::Upper:
      case K::Lower:
      case K::Trim:
      case K::Ltrim:
      case K::Alltrim:
        Want(n->a, S, arg(0));
        n->type = S;
        n->maxLen = n->a->maxLen;
        break;
      case K::Str: MakeStr(n, arg); break;
      case K::Val:
      case K::Len: Want(n->a, S, arg(0)); break;
      case K::Substr:
      case K::Left:
      case K::Right:
        Want(n->a, S, arg(0));
        Want(n->b, N, arg(1));
        if (n->c) Want(n->c, N, arg(2));
        n->type = S;
        n->maxLen = n->a->maxLen;
        break;
      case K::Year:
      case K::Month:
      case K::Day: Want(n->a, D, arg(0)); break;
      case K::Iif:
        Want(n->a, L, arg(0));
        if (n->b->type != n->c->type)
          Fail(n->c->begin, "both results of " + fname + "() must have one type, not " + TypeName(n->b->type) +
                                " and " + TypeName(n->c->type));
        n->type = n->b->type;
        n->maxLen = std::max(n->b->maxLen, n->c->maxLen);
        break;
      case K::Deleted: n->type = L; break;
      case K::Int:
      case K::Abs: Want(n->a, N, arg(0)); break;
      case K::Round:
        Want(n->a, N, arg(0));
        Want(n->b, N, arg(1));
        break;
      default: break;
    }
    return Finish(n);
  }

  template <typename ArgName>
  void MakeStr(Node* n, ArgName&& arg) {
    Want(n->a, ValueType::Number, arg(0));
    n->type = ValueType::String;
    // Without a length, a field keeps its own width and decimals, anything else gets 10 and 0.
    if (n->a->kind == K::FieldNum) {
      n->strLen = n->a->length;
      n->strDec = n->a->decimals;
    } else {
      n->strLen = 10;
      n->strDec = 0;
    }
    if (n->b) {
      n->strLen = static_cast<int>(ConstantInt(n->b, arg(1), 1, 255));
      n->strDec = 0;
    }
    if (n->c) n->strDec = static_cast<int>(ConstantInt(n->c, arg(2), 0, 255));
    n->strLen = std::clamp(n->strLen, 1, 255);
    n->strDec = std::clamp(n->strDec, 0, 255);
    n->maxLen = n->strLen;
    // The result width depends on the arguments only, so they are kept out of the tree.
    n->b = n->c = nullptr;
  }

  int64_t ConstantInt(const Node* n, const std::string& what, int64_t low, int64_t high) {
    Want(n, ValueType::Number, what);
    if (n->kind != K::Const) Fail(n->begin, what + " must be a constant");
    const double v = std::trunc(n->num);
    if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high)))
      Fail(n->begin, what + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
    return static_cast<int64_t>(v);
  }

  // ---- after parsing ----

  void PlanColumns(const Node* root) {
    if (root->type != ValueType::Logical) return;
    std::vector<const Node*> conjuncts;
    if (root->kind == K::And) conjuncts.assign(root->kids.begin(), root->kids.end());
    else conjuncts.push_back(root);
    for (const Node* k : conjuncts) {
      const bool column = (k->kind == K::NumRange || k->kind == K::NumSet) && k->fixedField && k->plain.on;
      (column ? impl_.columns : impl_.rest).push_back(k);
    }
    if (impl_.columns.empty()) impl_.rest = {root};
  }

  static Value ConstantValue(const Node* n) {
    switch (n->type) {
      case ValueType::Number: return Value::Num(n->num);
      case ValueType::String: return Value::Str(n->str);
      case ValueType::Date: return Value::DateV(n->date == kNoDate ? std::nullopt : std::optional<Date>(Date{n->date}));
      case ValueType::Logical: return Value::Bool(n->logical);
    }
    return {};
  }

  void CollectIndexTerms(Node* root) {
    std::vector<Node*> conjuncts;
    if (root->kind == K::And) conjuncts = root->kids;
    else conjuncts.push_back(root);
    for (const Node* n : conjuncts) {
      if (!IsComparison(n->kind) || n->cmp == Cmp::Ne) continue;
      const Node* key = n->a;
      const Node* constant = n->b;
      Cmp cmp = n->cmp;
      if (key->kind == K::Const) {
        std::swap(key, constant);
        cmp = Flip(cmp);
      }
      if (key->kind == K::Const || constant->kind != K::Const) continue;
      Expression::Op op = Expression::Op::Eq;
      switch (cmp) {
        case Cmp::Lt: op = Expression::Op::Lt; break;
        case Cmp::Le: op = Expression::Op::Le; break;
        case Cmp::Gt: op = Expression::Op::Gt; break;
        case Cmp::Ge: op = Expression::Op::Ge; break;
        default: break;
      }
      impl_.terms.push_back({NormalizeKeyText(std::string_view(text_).substr(key->begin, key->end - key->begin)), op,
                             ConstantValue(constant)});
    }
  }

  // Rewrites the logical skeleton for speed: NOT folds into field tests, tests of one integer
  // field joined by AND / OR become one set test, and bounds on one other N field joined by AND
  // become one range test. Every rewrite is equivalent for every record.
  Node* Optimise(Node* n) {
    if (n->kind == K::Not) {
      Node* x = Optimise(n->a);
      if (x->kind == K::NumRange) {
        x->negate = !x->negate;
        return x;
      }
      if (x->kind == K::NumSet) {
        x->set = Complement(x->set);
        x->a = NewUnary(K::Not, ValueType::Logical, x->a, x->begin);
        return x;
      }
      if (x->kind == K::StrFieldCmp || x->kind == K::DateFieldCmp) {
        x->fcmp = Complement(x->fcmp);
        return x;
      }
      n->a = x;
      return n;
    }
    if (n->kind != K::And && n->kind != K::Or) return n;
    const bool isAnd = n->kind == K::And;
    std::vector<Node*> kids;
    for (Node* k : n->kids) {
      k = Optimise(k);
      if (k->kind == n->kind) kids.insert(kids.end(), k->kids.begin(), k->kids.end());
      else kids.push_back(k);
    }
    std::vector<Node*> out;
    for (size_t i = 0; i < kids.size(); ++i) {
      Node* k = kids[i];
      if (!k) continue;
      if (IsFixedTest(k)) {
        std::vector<Node*> group{k};
        for (size_t j = i + 1; j < kids.size(); ++j)
          if (kids[j] && IsFixedTest(kids[j]) && SameField(kids[j], k)) {
            group.push_back(kids[j]);
            kids[j] = nullptr;
          }
        if (group.size() > 1) k = MakeNumSet(n->kind, group);
      } else if (isAnd && k->kind == K::NumRange && !k->negate) {
        for (size_t j = i + 1; j < kids.size(); ++j)
          if (kids[j] && kids[j]->kind == K::NumRange && !kids[j]->negate && SameField(kids[j], k)) {
            k = Intersect(k, kids[j]);
            kids[j] = nullptr;
          }
      }
      out.push_back(k);
    }
    if (out.size() == 1) return out[0];
    n->kids = std::move(out);
    return n;
  }

  static bool IsFixedTest(const Node* n) { return (n->kind == K::NumRange || n->kind == K::NumSet) && n->fixedField; }
  static bool SameField(const Node* x, const Node* y) { return x->offset == y->offset && x->length == y->length; }

  static Ranges SetOf(const Node* n) {
    if (n->kind == K::NumSet) return n->set;
    Ranges r = Normalise({{n->lo, n->hi}});
    return n->negate ? Complement(r) : r;
  }

  Node* MakeNumSet(K join, const std::vector<Node*>& group) {
    Ranges set = SetOf(group[0]);
    for (size_t i = 1; i < group.size(); ++i) set = join == K::And ? Meet(set, SetOf(group[i])) : Unite(set, SetOf(group[i]));
    Node* fallback = New(join, ValueType::Logical, group.front()->begin, group.back()->end);
    fallback->kids = group;
    Node* n = New(K::NumSet, ValueType::Logical, fallback->begin, fallback->end);
    CopyField(n, group[0]);
    n->set = std::move(set);
    n->a = fallback;
    return n;
  }

  Node* Intersect(const Node* x, const Node* y) {
    Node* n = New(K::NumRange, ValueType::Logical, x->begin, y->end);
    CopyField(n, x);
    n->lo = std::max(x->lo, y->lo);
    n->hi = std::min(x->hi, y->hi);
    if (x->dlo != y->dlo) {
      const Node* w = x->dlo > y->dlo ? x : y;
      n->dlo = w->dlo;
      n->loIncl = w->loIncl;
    } else {
      n->dlo = x->dlo;
      n->loIncl = x->loIncl && y->loIncl;
    }
    if (x->dhi != y->dhi) {
      const Node* w = x->dhi < y->dhi ? x : y;
      n->dhi = w->dhi;
      n->hiIncl = w->hiIncl;
    } else {
      n->dhi = x->dhi;
      n->hiIncl = x->hiIncl && y->hiIncl;
    }
    return n;
  }

  Program& impl_;
  const std::string& text_;
  const std::vector<FieldDef>& fields_;
  const Codec& codec_;
  const Options& options_;
  int32_t minDate_ = 0, maxDate_ = 0;
  size_t pos_ = 0;
  Token tok_;
};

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

struct Expression::Impl : Program {};

Expression Expression::Compile(std::string_view text, const std::vector<FieldDef>& fields, const Codec& codec,
                               const Options& options) {
  auto impl = std::make_unique<Impl>();
  impl->text = std::string(text);
  Compiler(*impl, fields, codec, options).Run();
  return Expression(std::move(impl));
}

Expression::Expression(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

const std::string& Expression::text() const { return impl_->text; }

ValueType Expression::type() const { return impl_->root->type; }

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

std::vector<Expression::IndexTerm> Expression::IndexTerms() const { return impl_->terms; }

const std::vector<int>& Expression::FieldsRead() const { return impl_->numberAndDateFields; }

std::string NormalizeKeyText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char close = 0;
  for (char ch : text) {
    if (close) {
      out += ch;
      if (ch == close) close = 0;
      continue;
    }
    if (ch == '"' || ch == '\'') close = ch;
    else if (ch == '[') close = ']';
    if (ch == ' ' || ch == '\t') continue;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    out += ch;
  }
  return out;
}

}  // namespace xb
