#pragma once
// One node of a parsed expression, kept in a flat vector owned by its Expression.
#include <vector>

#include <QString>

#include "reporting/value.h"

namespace orv::reporting {

enum class BinaryOp { Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or };
enum class UnaryOp { Neg, Not };

struct ExprNode {
  enum class Kind : unsigned char {
    Literal, Field, Name, Variable, System, Unary, Binary, Call, Aggregate
  };
  Kind kind = Kind::Literal;
  int op = 0;               // BinaryOp, UnaryOp, function id, SystemVar or AggregateKind
  int a = -1, b = -1;       // operands of Unary and Binary
  std::vector<int> args;    // arguments of Call and Aggregate
  Value literal;
  QString name, name2;      // Field: dataset, field; Name/Call: the identifier
  int slot = -1;            // Field: dataset; Variable: index; Aggregate: slot
  int field = -1;           // Field: field index
};

}  // namespace orv::reporting
