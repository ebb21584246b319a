#pragma once
// xBase expressions. A recursive-descent parser type-checks as it goes and builds a tree of
// typed nodes; constant subtrees are folded, and a comparison of a field with a constant becomes
// a node that tests the raw field bytes. Evaluation never allocates: string results are views of
// the record, of constants, or of a slot of a scratch buffer sized at compile time.
//
// This header holds what the stages share: the typed node tree, the compiled program, the
// compiler's class and the evaluator's entry points. The stages are expr_lexer.cpp,
// expr_parser.cpp, expr_compile.cpp and expr_eval.cpp; only they include it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/codec.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/plain_number.h"
#include "xbase/record.h"

namespace xb {

namespace expr_internal {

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

// Type names as messages give them ("Numeric", "Character", "Date", "Logical").
const char* TypeName(ValueType t);
Cmp Flip(Cmp op);        // a op b  <=>  b Flip(op) a
Cmp Complement(Cmp op);  // NOT (a op b)  <=>  a Complement(op) b, for total orders
// Byte comparison with the shorter side padded with blanks, so trailing blanks never matter.
int CompareStr(std::string_view x, std::string_view y);
// The 8 bytes DTOS gives: YYYYMMDD, or blanks for the empty date.
void WriteDateKey(int32_t jdn, char* out);

// The double a scaled value stands for: the correctly rounded value of its decimal text, which
// is what ParseNumeric gives for the same text.
inline double FixedValue(int64_t m, int dec) { return static_cast<double>(m) / kPow10[dec]; }

inline bool IsBlankChar(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// Names of fields and functions compare without regard to case.
inline bool SameNoCase(std::string_view x, std::string_view y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    char p = x[i], q = y[i];
    if (p >= 'a' && p <= 'z') p = static_cast<char>(p - 32);
    if (q >= 'a' && q <= 'z') q = static_cast<char>(q - 32);
    if (p != q) return false;
  }
  return true;
}

// Sets of integers as sorted, disjoint, inclusive ranges (lo0, hi0, lo1, hi1, ...).
using Ranges = std::vector<int64_t>;

// The evaluator (expr_eval.cpp): a node's value on the record and scratch of `c`.
bool EvalBool(const Node& n, const Ctx& c);
double EvalNum(const Node& n, const Ctx& c);
int32_t EvalDate(const Node& n, const Ctx& c);
std::string_view EvalStr(const Node& n, const Ctx& c);

// Gives every text-building node of the tree its own part of the scratch buffer.
int64_t AssignSlots(Node* n, int64_t offset);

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

// Parses, type-checks and compiles the text of `impl` into its tree: lexer in expr_lexer.cpp,
// nodes and grammar in expr_parser.cpp, the steps after parsing in expr_compile.cpp.
class Compiler {
 public:
  Compiler(Program& impl, const std::vector<FieldDef>& fields, const Codec& codec,
           const Options& options)
      : impl_(impl), text_(impl.text), fields_(fields), codec_(codec), options_(options) {
    minDate_ = Date::FromYmd(1, 1, 1).jdn;
    maxDate_ = Date::FromYmd(9999, 12, 31).jdn;
  }

  void Run();

 private:
  [[noreturn]] void Fail(size_t pos, const std::string& reason) const;
  std::string Describe(const Token& t) const;

  // ---- lexer (expr_lexer.cpp, with Fail and Describe) ----
  void Next();
  void Take(size_t len, Tok kind);
  void Take(size_t len);
  void LexNumber();

  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  void LexDotted();

  // ---- nodes (expr_parser.cpp, as is the grammar) ----
  Node* New(K kind, ValueType type, size_t begin, size_t end);
  Node* NewUnary(K kind, ValueType type, Node* a, size_t begin);
  Node* NewOp(K kind, ValueType type, Node* a, Node* b, size_t begin);

  // Depth check and constant folding of a finished node.
  Node* Finish(Node* n);
  Node* Fold(Node* n);
  void Want(const Node* n, ValueType t, const std::string& what) const;

  // ---- grammar: OR < AND < NOT < comparison < + - < * / < unary sign < primary ----
  Node* ParseOr(int depth);
  Node* ParseChain(int depth, Tok op);
  static void AddOperand(Node* chain, Node* operand);
  Node* ParseNot(int depth);
  Node* ParseCompare(int depth);
  Node* MakeCompare(Tok op, size_t opPos, Node* a, Node* b);
  static void CopyField(Node* n, const Node* field);

  // The least scaled value m of a field with `dec` decimals whose number is >= v (atLeast), or the
  // greatest whose number is <= v; clamped past the values such a field can hold.
  static int64_t Threshold(double v, int dec, bool atLeast);
  static void MakeNumRange(Node* n, const Node* field, Cmp op, double v);
  static void MakeStrFieldCmp(Node* n, const Node* field, Cmp op, const std::string& value);
  static void MakeDateFieldCmp(Node* n, const Node* field, Cmp op, int32_t date);
  Node* ParseAdd(int depth);
  Node* MakePlus(size_t opPos, Node* a, Node* b);
  Node* MakeMinus(size_t opPos, Node* a, Node* b);
  Node* MakeDateShift(K kind, Node* date, Node* days, size_t begin);
  Node* ParseMul(int depth);
  Node* ParseUnary(int depth);
  Node* ParsePrimary(int depth);
  // The table field a node reads as it stands, or null.
  const FieldDef* FieldOf(const Node* n) const;
  Node* MakeField(const Token& t);
  Node* ParseCall(const Token& name, int depth);
  template <typename ArgName>
  void MakeStr(Node* n, ArgName&& arg);
  int64_t ConstantInt(const Node* n, const std::string& what, int64_t low, int64_t high);

  // ---- after parsing (expr_compile.cpp, with Run) ----
  void PlanColumns(const Node* root);
  static Value ConstantValue(const Node* n);
  void CollectIndexTerms(Node* root);

  // Rewrites the logical skeleton for speed: NOT folds into field tests, tests of one integer
  // field joined by AND / OR become one set test, and bounds on one other N field joined by AND
  // become one range test. Every rewrite is equivalent for every record.
  Node* Optimise(Node* n);
  static bool IsFixedTest(const Node* n);
  static bool SameField(const Node* x, const Node* y);
  static Ranges SetOf(const Node* n);
  Node* MakeNumSet(K join, const std::vector<Node*>& group);
  Node* Intersect(const Node* x, const Node* y);

  Program& impl_;
  const std::string& text_;
  const std::vector<FieldDef>& fields_;
  const Codec& codec_;
  const Options& options_;
  int32_t minDate_ = 0, maxDate_ = 0;
  size_t pos_ = 0;
  Token tok_;
};

}  // namespace expr_internal

struct Expression::Impl : expr_internal::Program {};

}  // namespace xb
