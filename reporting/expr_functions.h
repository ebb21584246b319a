#pragma once
// The built-in functions of the expression language, looked up by name (any letter case).
#include <vector>

#include <QString>

#include "reporting/value.h"

namespace orv::reporting {

// Id of function `name`, or -1.
int FunctionId(const QString& name);
// Id of the aggregate `name` (an AggregateKind), or -1.
int AggregateId(const QString& name);
// Empty when function `id` takes `count` arguments, else the reason.
QString CheckArity(int id, int count);
// Whether `id` is IIF, whose branches are evaluated lazily by the caller.
bool IsIif(int id);
// Calls function `id` with evaluated arguments; throws ReportError for a bad argument.
Value CallFunction(int id, const std::vector<Value>& args);

}  // namespace orv::reporting
