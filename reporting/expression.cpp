#include "reporting/expression.h"

#include <cmath>

#include "reporting/error.h"
#include "reporting/expr_functions.h"
#include "reporting/expr_node.h"

namespace orv::reporting {

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

namespace {

bool SystemName(const QString& name, SystemVar* v) {
  static const struct { const char* name; SystemVar var; } kNames[] = {
      {"Page", SystemVar::Page},   {"Page#", SystemVar::Page},
      {"TotalPages", SystemVar::TotalPages}, {"TotalPages#", SystemVar::TotalPages},
      {"Date", SystemVar::Date},   {"Time", SystemVar::Time},
      {"Now", SystemVar::Now},     {"Line", SystemVar::Line}, {"Line#", SystemVar::Line}};
  for (const auto& n : kNames)
    if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
      *v = n.var;
      return true;
    }
  return false;
}

int Compare(const Value& l, const Value& r) {
  const bool ls = l.kind() == Value::Kind::String, rs = r.kind() == Value::Kind::String;
  if (ls && rs) return l.text().compare(r.text());
  if (ls || rs) {
    // A text against a number compares as numbers when the text reads as one.
    const Value& s = ls ? l : r;
    bool ok = false;
    const double d = s.text().trimmed().toDouble(&ok);
    if (ok && !(ls ? r : l).isNull()) {
      const double a = ls ? d : l.toNumber(), b = ls ? r.toNumber() : d;
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    return l.toText().compare(r.toText());
  }
  const double a = l.toNumber(), b = r.toNumber();
  return a < b ? -1 : (a > b ? 1 : 0);
}

Value Arithmetic(BinaryOp op, const Value& l, const Value& r) {
  const bool text = l.kind() == Value::Kind::String || r.kind() == Value::Kind::String;
  if (op == BinaryOp::Add && text) return Value::Text(l.toText() + r.toText());
  if (text && !(l.isNull() || r.isNull())) {
    bool okl = true, okr = true;
    if (l.kind() == Value::Kind::String) l.text().trimmed().toDouble(&okl);
    if (r.kind() == Value::Kind::String) r.text().trimmed().toDouble(&okr);
    if (!okl || !okr) throw ReportError(QString("cannot compute with the text \"%1\"")
                                            .arg(!okl ? l.text() : r.text()));
  }
  const double a = l.toNumber(), b = r.toNumber();
  switch (op) {
    case BinaryOp::Add:
      if (l.isDate() && !r.isDate()) return l.kind() == Value::Kind::Date && b == std::trunc(b)
                                                ? Value::Date(a + b) : Value::DateTime(a + b);
      return Value::Number(a + b);
    case BinaryOp::Sub:
      if (l.isDate() && !r.isDate()) return l.kind() == Value::Kind::Date && b == std::trunc(b)
                                                ? Value::Date(a - b) : Value::DateTime(a - b);
      return Value::Number(a - b);
    case BinaryOp::Mul: return Value::Number(a * b);
    case BinaryOp::Div:
      if (b == 0) throw ReportError(QString("division by zero"));
      return Value::Number(a / b);
    case BinaryOp::IntDiv:
    case BinaryOp::Mod: {
      const double ia = std::trunc(a), ib = std::trunc(b);
      if (ib == 0) throw ReportError(QString("division by zero"));
      return Value::Number(op == BinaryOp::IntDiv ? std::trunc(ia / ib) : std::fmod(ia, ib));
    }
    default: return {};
  }
}

}  // namespace

void Expression::Bind(Binder& binder) {
  std::vector<bool> bandArg(nodes_.size(), false);
  for (const ExprNode& n : nodes_) {
    if (n.kind != ExprNode::Kind::Aggregate) continue;
    for (size_t i = 0; i < n.args.size(); ++i) {
      const ExprNode& arg = nodes_[n.args[i]];
      if (arg.kind == ExprNode::Kind::Name && i > 0) bandArg[n.args[i]] = true;
      if (arg.kind == ExprNode::Kind::Name && i == 0 && n.op == int(AggregateKind::Count) &&
          binder.IsBand(arg.name))
        bandArg[n.args[i]] = true;
    }
  }
  for (size_t i = 0; i < nodes_.size(); ++i) {
    ExprNode& n = nodes_[i];
    if (n.kind == ExprNode::Kind::Field) {
      binder.ResolveField(n.name, n.name2, &n.slot, &n.field);
    } else if (n.kind == ExprNode::Kind::Name && !bandArg[i]) {
      SystemVar v;
      if (SystemName(n.name, &v)) {
        n.kind = ExprNode::Kind::System;
        n.op = static_cast<int>(v);
      } else if ((n.slot = binder.ResolveVariable(n.name)) >= 0) {
        n.kind = ExprNode::Kind::Variable;
      } else {
        throw ReportError(QString("invalid expression \"%1\": unknown name %2").arg(text_, n.name));
      }
    }
  }
  for (size_t i = 0; i < nodes_.size(); ++i) {
    ExprNode& n = nodes_[i];
    if (n.kind != ExprNode::Kind::Aggregate) continue;
    int argNode = n.args[0];
    QString band;
    size_t next = 1;
    if (bandArg[n.args[0]]) {  // COUNT(MasterData1)
      band = nodes_[n.args[0]].name;
      argNode = -1;
    } else if (n.args.size() > 1) {
      const ExprNode& b = nodes_[n.args[1]];
      if (b.kind != ExprNode::Kind::Name)
        throw ReportError(QString("invalid expression \"%1\": %2 expects a band name as its "
                                  "second argument").arg(text_, n.name));
      band = b.name;
      next = 2;
    }
    (void)next;
    if (!band.isEmpty() && !binder.IsBand(band))
      throw ReportError(QString("invalid expression \"%1\": %2 is not a data band")
                            .arg(text_, band));
    n.slot = binder.AddAggregate(static_cast<AggregateKind>(n.op), this, argNode, band);
  }
}

Value Expression::Evaluate(EvalContext& ctx) const { return EvaluateNode(root_, ctx); }

Value Expression::EvaluateNode(int index, EvalContext& ctx) const {
  const ExprNode& n = nodes_[index];
  switch (n.kind) {
    case ExprNode::Kind::Literal: return n.literal;
    case ExprNode::Kind::Field: return ctx.Field(n.slot, n.field);
    case ExprNode::Kind::Variable: return ctx.Variable(n.slot);
    case ExprNode::Kind::System: return ctx.System(static_cast<SystemVar>(n.op));
    case ExprNode::Kind::Aggregate: return ctx.Aggregate(n.slot);
    case ExprNode::Kind::Name:
      throw ReportError(QString("expression \"%1\" is not bound").arg(text_));
    case ExprNode::Kind::Unary: {
      const Value v = EvaluateNode(n.a, ctx);
      if (static_cast<UnaryOp>(n.op) == UnaryOp::Not) return Value::Bool(!v.toBool());
      return Value::Number(-v.toNumber());
    }
    case ExprNode::Kind::Binary: {
      const auto op = static_cast<BinaryOp>(n.op);
      if (op == BinaryOp::And)
        return Value::Bool(EvaluateNode(n.a, ctx).toBool() && EvaluateNode(n.b, ctx).toBool());
      if (op == BinaryOp::Or)
        return Value::Bool(EvaluateNode(n.a, ctx).toBool() || EvaluateNode(n.b, ctx).toBool());
      const Value l = EvaluateNode(n.a, ctx);
      const Value r = EvaluateNode(n.b, ctx);
      switch (op) {
        case BinaryOp::Eq: return Value::Bool(Compare(l, r) == 0);
        case BinaryOp::Ne: return Value::Bool(Compare(l, r) != 0);
        case BinaryOp::Lt: return Value::Bool(Compare(l, r) < 0);
        case BinaryOp::Le: return Value::Bool(Compare(l, r) <= 0);
        case BinaryOp::Gt: return Value::Bool(Compare(l, r) > 0);
        case BinaryOp::Ge: return Value::Bool(Compare(l, r) >= 0);
        default: return Arithmetic(op, l, r);
      }
    }
    case ExprNode::Kind::Call: {
      if (IsIif(n.op))
        return EvaluateNode(EvaluateNode(n.args[0], ctx).toBool() ? n.args[1] : n.args[2], ctx);
      std::vector<Value> args;
      args.reserve(n.args.size());
      for (int a : n.args) args.push_back(EvaluateNode(a, ctx));
      return CallFunction(n.op, args);
    }
  }
  return {};
}

bool Expression::Uses(SystemVar v) const {
  for (const ExprNode& n : nodes_)
    if (n.kind == ExprNode::Kind::System && n.op == static_cast<int>(v)) return true;
  return false;
}

bool Expression::IsSingleField(int* ds, int* field) const {
  if (root_ < 0 || nodes_[root_].kind != ExprNode::Kind::Field) return false;
  *ds = nodes_[root_].slot;
  *field = nodes_[root_].field;
  return true;
}

}  // namespace orv::reporting
