#pragma once
// Checking what the user types in the expression editor against the engine's own parser,
// and the names in it against the template and the datasets the designer was given.
#include <vector>

#include <QString>

#include "reporting/data_source.h"
#include "reporting/report_template.h"

namespace orv::reporting {

struct ExpressionCheck {
  enum class Level { Ok, Warning, Error };
  Level level = Level::Ok;
  QString message;  // empty when Ok
};

// Checks an expression (a band condition or outline). A syntax error is an Error; a name that
// the template and `sources` do not know is a Warning, since the program may bind more
// datasets and variables when it runs the report. An empty text is Ok.
ExpressionCheck CheckExpression(const QString& text, const ReportTemplate& t,
                                const std::vector<const DataSource*>& sources);
// Checks each [expression] of a text object's content the same way; an unclosed "[" is an Error.
ExpressionCheck CheckTextTemplate(const QString& text, const ReportTemplate& t,
                                  const std::vector<const DataSource*>& sources);

}  // namespace orv::reporting
