// The parser of xBase expressions: a recursive descent that type-checks as it goes and builds a
// tree of typed nodes; constant subtrees are folded, and a comparison of a field with a
// constant becomes a node that tests the raw field bytes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "xbase/expr_internal.h"

namespace xb::expr_internal {

namespace {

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

bool IsCmpTok(Tok t) {
  return t == Tok::Eq || t == Tok::EqEq || t == Tok::Ne || t == Tok::Lt || t == Tok::Le || t == Tok::Gt ||
         t == Tok::Ge || t == Tok::Dollar;
}

}  // namespace

Node* Compiler::New(K kind, ValueType type, size_t begin, size_t end) {
  impl_.nodes.push_back(std::make_unique<Node>());
  Node* n = impl_.nodes.back().get();
  n->kind = kind;
  n->type = type;
  n->begin = begin;
  n->end = end;
  return n;
}

Node* Compiler::NewUnary(K kind, ValueType type, Node* a, size_t begin) { return NewOp(kind, type, a, nullptr, begin); }

Node* Compiler::NewOp(K kind, ValueType type, Node* a, Node* b, size_t begin) {
  Node* n = New(kind, type, begin, (b ? b : a)->end);
  n->a = a;
  n->b = b;
  return n;
}

Node* Compiler::Finish(Node* n) {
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

Node* Compiler::Fold(Node* n) {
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

void Compiler::Want(const Node* n, ValueType t, const std::string& what) const {
  if (n->type != t)
    Fail(n->begin, what + " must be " + TypeName(t) + ", not " + TypeName(n->type));
}

Node* Compiler::ParseOr(int depth) {
  if (depth > kMaxParenDepth) Fail(tok_.pos, "the expression is nested too deeply");
  return ParseChain(depth, Tok::Or);
}

Node* Compiler::ParseChain(int depth, Tok op) {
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

void Compiler::AddOperand(Node* chain, Node* operand) {
  if (operand->kind == chain->kind) chain->kids.insert(chain->kids.end(), operand->kids.begin(), operand->kids.end());
  else chain->kids.push_back(operand);
}

Node* Compiler::ParseNot(int depth) {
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

Node* Compiler::ParseCompare(int depth) {
  Node* left = ParseAdd(depth);
  if (!IsCmpTok(tok_.kind)) return left;
  const Tok op = tok_.kind;
  const size_t opPos = tok_.pos;
  Next();
  Node* right = ParseAdd(depth);
  if (IsCmpTok(tok_.kind)) Fail(tok_.pos, "comparisons cannot be chained; join them with AND");
  return MakeCompare(op, opPos, left, right);
}

Node* Compiler::MakeCompare(Tok op, size_t opPos, Node* a, Node* b) {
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

void Compiler::CopyField(Node* n, const Node* field) {
  n->offset = field->offset;
  n->length = field->length;
  n->decimals = field->decimals;
  n->fixedField = field->fixedField;
  n->plain = field->plain;
}

int64_t Compiler::Threshold(double v, int dec, bool atLeast) {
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

void Compiler::MakeNumRange(Node* n, const Node* field, Cmp op, double v) {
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

void Compiler::MakeStrFieldCmp(Node* n, const Node* field, Cmp op, const std::string& value) {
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

void Compiler::MakeDateFieldCmp(Node* n, const Node* field, Cmp op, int32_t date) {
  n->kind = K::DateFieldCmp;
  CopyField(n, field);
  n->fcmp = op;
  n->str.assign(8, ' ');
  WriteDateKey(date, n->str.data());
}

Node* Compiler::ParseAdd(int depth) {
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

Node* Compiler::MakePlus(size_t opPos, Node* a, Node* b) {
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

Node* Compiler::MakeMinus(size_t opPos, Node* a, Node* b) {
  const ValueType ta = a->type, tb = b->type;
  if (ta == ValueType::Number && tb == ValueType::Number)
    return Finish(NewOp(K::Sub, ValueType::Number, a, b, a->begin));
  if (ta == ValueType::Date && tb == ValueType::Number) return MakeDateShift(K::DateSub, a, b, a->begin);
  if (ta == ValueType::Date && tb == ValueType::Date)
    return Finish(NewOp(K::DateDiff, ValueType::Number, a, b, a->begin));
  Fail(opPos, std::string("cannot subtract ") + TypeName(tb) + " from " + TypeName(ta));
}

Node* Compiler::MakeDateShift(K kind, Node* date, Node* days, size_t begin) {
  Node* n = NewOp(kind, ValueType::Date, date, days, begin);
  n->end = std::max(date->end, days->end);
  n->lo = minDate_;
  n->hi = maxDate_;
  return Finish(n);
}

Node* Compiler::ParseMul(int depth) {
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

Node* Compiler::ParseUnary(int depth) {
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

Node* Compiler::ParsePrimary(int depth) {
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
const FieldDef* Compiler::FieldOf(const Node* n) const {
  if (n->kind != K::FieldNum && n->kind != K::FieldStr && n->kind != K::FieldDate && n->kind != K::FieldBool) return nullptr;
  for (const FieldDef& f : fields_)
    if (f.offset == n->offset && f.length == n->length) return &f;
  return nullptr;
}

Node* Compiler::MakeField(const Token& t) {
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

Node* Compiler::ParseCall(const Token& name, int depth) {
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
void Compiler::MakeStr(Node* n, ArgName&& arg) {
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

int64_t Compiler::ConstantInt(const Node* n, const std::string& what, int64_t low, int64_t high) {
  Want(n, ValueType::Number, what);
  if (n->kind != K::Const) Fail(n->begin, what + " must be a constant");
  const double v = std::trunc(n->num);
  if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high)))
    Fail(n->begin, what + " must lie between " + std::to_string(low) + " and " + std::to_string(high));
  return static_cast<int64_t>(v);
}

}  // namespace xb::expr_internal
