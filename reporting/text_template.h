#pragma once
// A text with embedded expressions: "Total: [SUM(<Data."Total">, MasterData1)]". Literal runs
// and bracketed expressions alternate; brackets nest and are ignored inside quotes.
#include <vector>

#include <QString>

namespace orv::reporting {

struct TextPart {
  QString literal;     // the literal run (when expression is empty)
  QString expression;  // the text between the brackets
  bool isExpression = false;
};

// Splits `text` into parts; throws ReportError for an unclosed "[".
std::vector<TextPart> SplitTextTemplate(const QString& text);

}  // namespace orv::reporting
