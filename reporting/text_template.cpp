#include "reporting/text_template.h"

#include "reporting/error.h"

namespace orv::reporting {

std::vector<TextPart> SplitTextTemplate(const QString& text) {
  std::vector<TextPart> parts;
  QString literal;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    if (text[i] != '[') {
      literal += text[i++];
      continue;
    }
    int depth = 1;
    qsizetype j = i + 1;
    QChar quote;
    for (; j < n && depth > 0; ++j) {
      const QChar c = text[j];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        --depth;
      }
    }
    if (depth > 0)
      throw ReportError(QString("unclosed \"[\" at position %1 of \"%2\"").arg(i + 1).arg(text));
    if (!literal.isEmpty()) {
      parts.push_back({literal, {}, false});
      literal.clear();
    }
    parts.push_back({{}, text.mid(i + 1, j - i - 2), true});
    i = j;
  }
  if (!literal.isEmpty()) parts.push_back({literal, {}, false});
  return parts;
}

}  // namespace orv::reporting
