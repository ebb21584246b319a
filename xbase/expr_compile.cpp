// The steps of compiling an xBase expression after parsing: index terms, the optimiser's number
// sets, scratch slots and the block-test plan; and the Expression object around the result.
#include <algorithm>
#include <limits>

#include "xbase/expr_internal.h"

namespace xb {

namespace expr_internal {

namespace {

constexpr int64_t kMinInt = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxInt = std::numeric_limits<int64_t>::max();

// Drops empty pairs (lo > hi), sorts, then merges pairs that overlap or touch. For example,
// (5,7),(1,3),(4,4) sorts to (1,3),(4,4),(5,7); 4 <= 3+1 merges to (1,4), then 5 <= 4+1 merges to
// (1,7). The kMaxInt test comes first so that out.back() + 1 cannot overflow.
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

// Intersects every pair of x with every pair of y. Disjoint pairs give lo > hi, and Normalise
// drops them. For example, [1,5] met with [3,9, 12,20] gives (3,5) and (12,5), which leaves [3,5].
Ranges Meet(const Ranges& x, const Ranges& y) {
  std::vector<std::pair<int64_t, int64_t>> v;
  for (const auto& [a, b] : Pairs(x))
    for (const auto& [c, d] : Pairs(y)) v.emplace_back(std::max(a, c), std::min(b, d));
  return Normalise(std::move(v));
}

// Needs normalised input. It emits the gap before each pair, so [3,5] becomes [kMinInt,2,
// 6,kMaxInt], and an empty set becomes the whole int64 range.
Ranges Complement(const Ranges& x) {
  Ranges out;
  int64_t next = kMinInt;  // smallest value not yet covered
  for (size_t i = 0; i < x.size(); i += 2) {
    if (x[i] > next) {
      out.push_back(next);
      out.push_back(x[i] - 1);
    }
    // A pair that ends at kMaxInt leaves nothing above it, and returning here also keeps x[i + 1]
    // + 1 from overflowing.
    if (x[i + 1] == kMaxInt) return out;
    next = x[i + 1] + 1;
  }
  out.push_back(next);
  out.push_back(kMaxInt);
  return out;
}

bool NeedsSlot(K k) {
  // These kinds write their string result into the scratch buffer at their slot, not into a view
  // of the record or a constant.
  return k == K::Concat || k == K::Upper || k == K::Lower || k == K::Str || k == K::Dtos;
}

bool IsComparison(K k) {
  return k == K::CmpNum || k == K::CmpStr || k == K::CmpDate || k == K::CmpBool || k == K::NumRange ||
         k == K::StrFieldCmp || k == K::DateFieldCmp;
}

}  // namespace

// Gives every text-building node of the tree its own part of the scratch buffer.
int64_t AssignSlots(Node* n, int64_t offset) {
  // Children are placed first, and every node gets a region of its own. A parent such as Concat
  // reads its children's views while writing its own slot, so a shared region would overwrite
  // bytes it still has to copy.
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

// Index terms are collected before Optimise because Optimise merges, negates and regroups the
// top-level comparisons. Slots are assigned after it because it creates new nodes, and PlanColumns
// needs the final tree.
void Compiler::Run() {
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

// Splits the top-level AND into column tests (fixed-field NumRange/NumSet with a plain reader)
// that MatchBlock runs a column at a time, and the rest, which it runs a row at a time.
void Compiler::PlanColumns(const Node* root) {
  if (root->type != ValueType::Logical) return;
  std::vector<const Node*> conjuncts;
  if (root->kind == K::And) conjuncts.assign(root->kids.begin(), root->kids.end());
  else conjuncts.push_back(root);
  for (const Node* k : conjuncts) {
    const bool column = (k->kind == K::NumRange || k->kind == K::NumSet) && k->fixedField && k->plain.on;
    (column ? impl_.columns : impl_.rest).push_back(k);
  }
  // With no column test, the whole root is evaluated per row, so an AND still stops at its first
  // false term.
  if (impl_.columns.empty()) impl_.rest = {root};
}

Value Compiler::ConstantValue(const Node* n) {
  switch (n->type) {
    case ValueType::Number: return Value::Num(n->num);
    case ValueType::String: return Value::Str(n->str);
    // kNoDate, the empty date, becomes a Date value without a date.
    case ValueType::Date: return Value::DateV(n->date == kNoDate ? std::nullopt : std::optional<Date>(Date{n->date}));
    case ValueType::Logical: return Value::Bool(n->logical);
  }
  return {};
}

// Only top-level AND terms, or a lone root comparison, are collected; a comparison under OR or NOT
// yields no term.
void Compiler::CollectIndexTerms(Node* root) {
  std::vector<Node*> conjuncts;
  if (root->kind == K::And) conjuncts = root->kids;
  else conjuncts.push_back(root);
  for (const Node* n : conjuncts) {
    // Op has no not-equal, so Ne comparisons give no term.
    if (!IsComparison(n->kind) || n->cmp == Cmp::Ne) continue;
    const Node* key = n->a;
    const Node* constant = n->b;
    Cmp cmp = n->cmp;
    // A constant on the left is swapped to the right with the operator flipped, so "5 < AGE" is
    // recorded as AGE > 5.
    if (key->kind == K::Const) {
      std::swap(key, constant);
      cmp = Flip(cmp);
    }
    // A term needs exactly one constant side.
    if (key->kind == K::Const || constant->kind != K::Const) continue;
    Expression::Op op = Expression::Op::Eq;
    switch (cmp) {
      case Cmp::Lt: op = Expression::Op::Lt; break;
      case Cmp::Le: op = Expression::Op::Le; break;
      case Cmp::Gt: op = Expression::Op::Gt; break;
      case Cmp::Ge: op = Expression::Op::Ge; break;
      default: break;
    }
    // The key is the normalised source text of the key side, so "upper( name )" and "UPPER(NAME)"
    // give the same keyText.
    impl_.terms.push_back({NormalizeKeyText(std::string_view(text_).substr(key->begin, key->end - key->begin)), op,
                           ConstantValue(constant)});
  }
}

// NOT is pushed into range, set and field-compare tests by inverting them in place. AND/OR nodes
// are flattened, and their tests on one field are merged.
Node* Compiler::Optimise(Node* n) {
  if (n->kind == K::Not) {
    Node* x = Optimise(n->a);
    if (x->kind == K::NumRange) {
      x->negate = !x->negate;
      return x;
    }
    if (x->kind == K::NumSet) {
      x->set = Complement(x->set);
      // The fallback, which runs when the field text is not plain fixed, tests the original group,
      // so it must be negated along with the set.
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
    // Groups every fixed test on the same field into one NumSet. For example, AGE=3 OR AGE=5 OR
    // AGE>=10 becomes the set [3,3, 5,5, 10,kMaxInt].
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
  // A lone surviving test replaces the AND/OR node.
  if (out.size() == 1) return out[0];
  n->kids = std::move(out);
  return n;
}

bool Compiler::IsFixedTest(const Node* n) { return (n->kind == K::NumRange || n->kind == K::NumSet) && n->fixedField; }

bool Compiler::SameField(const Node* x, const Node* y) { return x->offset == y->offset && x->length == y->length; }

Ranges Compiler::SetOf(const Node* n) {
  if (n->kind == K::NumSet) return n->set;
  // A range with lo > hi becomes the empty set.
  Ranges r = Normalise({{n->lo, n->hi}});
  return n->negate ? Complement(r) : r;
}

Node* Compiler::MakeNumSet(K join, const std::vector<Node*>& group) {
  Ranges set = SetOf(group[0]);
  // AND folds the group's sets with Meet and OR with Unite.
  for (size_t i = 1; i < group.size(); ++i) set = join == K::And ? Meet(set, SetOf(group[i])) : Unite(set, SetOf(group[i]));
  // The group stays intact under a new AND/OR node, which EvalBool uses when ReadFixed refuses the
  // field text.
  Node* fallback = New(join, ValueType::Logical, group.front()->begin, group.back()->end);
  fallback->kids = group;
  Node* n = New(K::NumSet, ValueType::Logical, fallback->begin, fallback->end);
  CopyField(n, group[0]);
  n->set = std::move(set);
  n->a = fallback;
  return n;
}

// Integer bounds narrow through max/min. Each double bound takes the tighter side, and equal
// bounds stay inclusive only when both are. For example, v >= 2 with v > 2 gives a lower bound of
// 2, exclusive.
Node* Compiler::Intersect(const Node* x, const Node* y) {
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

}  // namespace expr_internal

using namespace expr_internal;

Expression Expression::Compile(std::string_view text, const std::vector<FieldDef>& fields, const Codec& codec,
                               const Options& options) {
  auto impl = std::make_unique<Impl>();
  impl->text = std::string(text);
  // Run fills impl; a failed compile leaves by an exception before any Expression is built.
  Compiler(*impl, fields, codec, options).Run();
  return Expression(std::move(impl));
}

Expression::Expression(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

const std::string& Expression::text() const { return impl_->text; }

ValueType Expression::type() const { return impl_->root->type; }

std::vector<Expression::IndexTerm> Expression::IndexTerms() const { return impl_->terms; }

// Indexes of the N, F and D fields read, as stored in numberAndDateFields.
const std::vector<int>& Expression::FieldsRead() const { return impl_->numberAndDateFields; }

// Text inside "...", '...' or [...] is copied unchanged. Outside quotes, blanks and tabs are
// dropped and ASCII letters are made upper case, so upper( name )+'a b' becomes UPPER(NAME)+'a b'.
// An unclosed quote copies the rest as it stands.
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
