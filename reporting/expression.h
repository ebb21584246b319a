#pragma once
// The expression language of templates: dataset fields (<Data."Total">, Data.Total),
// variables, Page, TotalPages, Date, Time, Line, arithmetic, comparison, and/or/not, function
// calls and the aggregates SUM, COUNT, AVG, MIN and MAX. An expression is parsed once, bound
// once to the datasets, variables and bands of a report, then evaluated per row.
#include <memory>
#include <vector>

#include <QString>

#include "reporting/value.h"

namespace orv::reporting {

enum class SystemVar { Page, TotalPages, Date, Time, Now, Line };
enum class AggregateKind { Sum, Count, Avg, Min, Max };

class Expression;

// Resolves names while an expression is bound; throws ReportError for an unknown name.
class Binder {
 public:
  virtual ~Binder() = default;
  // Dataset and field indexes of `dataset`.`field`.
  virtual void ResolveField(const QString& dataset, const QString& field, int* ds, int* fld) = 0;
  // Index of the variable `name`, or -1.
  virtual int ResolveVariable(const QString& name) = 0;
  // Whether `name` names a data band of the report.
  virtual bool IsBand(const QString& name) = 0;
  // Registers an aggregate whose argument is node `argNode` of `expr` (-1: count rows) over
  // band `band` (empty: the band the expression's object belongs to); returns its slot.
  virtual int AddAggregate(AggregateKind kind, const Expression* expr, int argNode,
                           const QString& band) = 0;
};

// Supplies values while an expression is evaluated.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  virtual Value Field(int ds, int field) = 0;     // current row of dataset `ds`
  virtual Value Variable(int index) = 0;          // value of variable `index`
  virtual Value System(SystemVar v) = 0;          // Page, TotalPages, Date...
  virtual Value Aggregate(int slot) = 0;          // current value of an aggregate
};

struct ExprNode;

class Expression {
 public:
  Expression();
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // Parses `text`; throws ReportError naming the text, the reason and the position.
  static Expression Parse(const QString& text);
  // Resolves fields, variables, system values and aggregates; throws ReportError.
  void Bind(Binder& binder);
  // Evaluates the whole expression; throws ReportError for a run-time fault (division by 0).
  Value Evaluate(EvalContext& ctx) const;
  // Evaluates one node (aggregates evaluate their argument this way).
  Value EvaluateNode(int node, EvalContext& ctx) const;
  // Whether the expression reads the system value `v`.
  bool Uses(SystemVar v) const;
  // The single field the expression is made of, or false (display formats come from it).
  bool IsSingleField(int* ds, int* field) const;
  const QString& text() const { return text_; }

 private:
  friend class ExprParser;
  QString text_;
  std::vector<ExprNode> nodes_;
  int root_ = -1;
};

}  // namespace orv::reporting
