#include "data/display_format.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

#include "data/value_convert.h"

namespace orv::data {

namespace {

// One section of a number format split into literal prefix, digit pattern and literal suffix.
struct NumberPattern {
  QString prefix, suffix;
  int minInt = 0;      // '0's before the point
  int minDec = 0;      // '0's after the point
  int maxDec = 0;      // '0's and '#'s after the point
  bool grouping = false;
  bool literalOnly = false;  // a section without digit placeholders ("Nil")
};

bool IsPatternChar(QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; }

NumberPattern ParsePattern(const QString& section) {
  NumberPattern p;
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < section.size(); ++i) {
    if (section[i] == u'0' || section[i] == u'#') {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) {  // no digits: the whole section is literal text
    p.prefix = section;
    p.prefix.remove(u'"');
    p.literalOnly = true;
    return p;
  }
  // A point or comma right after the last digit still belongs to the pattern ("0." or "#,").
  while (last + 1 < section.size() && IsPatternChar(section[last + 1])) ++last;
  p.prefix = section.left(first);
  p.suffix = section.mid(last + 1);
  bool afterPoint = false;
  for (qsizetype i = first; i <= last; ++i) {
    const QChar c = section[i];
    if (c == u'.') afterPoint = true;
    else if (c == u',') p.grouping = p.grouping || !afterPoint;
    else if (afterPoint) {
      ++p.maxDec;
      if (c == u'0') p.minDec = p.maxDec;
    } else if (c == u'0') {
      ++p.minInt;
    }
  }
  p.prefix.remove(u'"');
  p.suffix.remove(u'"');
  return p;
}

QString Apply(const NumberPattern& p, double magnitude) {
  if (p.literalOnly) return p.prefix;
  QString digits = QString::number(magnitude, 'f', p.maxDec);
  QString intPart = digits, decPart;
  if (qsizetype dot = digits.indexOf(u'.'); dot >= 0) {
    intPart = digits.left(dot);
    decPart = digits.mid(dot + 1);
  }
  while (decPart.size() > p.minDec && decPart.endsWith(u'0')) decPart.chop(1);
  if (intPart == u"0" && p.minInt == 0) intPart.clear();
  while (intPart.size() < p.minInt) intPart.prepend(u'0');
  if (p.grouping) {
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3) intPart.insert(i, u',');
  }
  QString out = p.prefix + intPart;
  if (!decPart.isEmpty()) out += u'.' + decPart;
  if (intPart.isEmpty() && decPart.isEmpty()) out += u'0';
  return out + p.suffix;
}

}  // namespace

QString FormatNumber(double value, const QString& format) {
  if (!std::isfinite(value)) return QString::number(value);
  const QStringList sections = format.split(u';');
  const NumberPattern positive = ParsePattern(sections[0]);
  // The sign is decided on the value as it will be shown, so -0.001 with "0.00" is "0.00".
  const double shown = std::round(std::fabs(value) * std::pow(10.0, positive.maxDec)) / std::pow(10.0, positive.maxDec);
  if (shown == 0 && sections.size() >= 3) return Apply(ParsePattern(sections[2]), 0);
  if (value < 0 && shown != 0) {
    if (sections.size() >= 2 && !sections[1].isEmpty()) return Apply(ParsePattern(sections[1]), std::fabs(value));
    return u'-' + Apply(positive, std::fabs(value));
  }
  return Apply(positive, std::fabs(value));
}

QString FormatDate(const QDate& date, const QString& format) {
  if (!date.isValid()) return {};
  QString qtFormat;
  qtFormat.reserve(format.size());
  for (QChar c : format) {
    const QChar lower = c.toLower();
    if (lower == u'd' || lower == u'y') qtFormat += lower;
    else if (lower == u'm') qtFormat += u'M';
    else if (c.isLetter()) qtFormat += QStringLiteral("'") + c + QStringLiteral("'");
    else qtFormat += c;
  }
  return date.toString(qtFormat);
}

QString DisplayText(const QVariant& value, FieldType type, const QString& format) {
  if (!value.isValid() || value.isNull()) return {};
  switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Float:
      return format.isEmpty() ? ValueText(value, type) : FormatNumber(value.toDouble(), format);
    case FieldType::Date:
      return format.isEmpty() ? QLocale().toString(value.toDate(), QLocale::ShortFormat)
                              : FormatDate(value.toDate(), format);
    case FieldType::Boolean:
      if (qsizetype semi = format.indexOf(u';'); semi >= 0)
        return value.toBool() ? format.left(semi) : format.mid(semi + 1);
      return ValueText(value, type);
    case FieldType::String:
      return value.toString();
  }
  return {};
}

}  // namespace orv::data
