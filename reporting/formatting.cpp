#include "reporting/formatting.h"

#include <cmath>

#include <QLocale>
#include <QStringList>

namespace orv::reporting {

namespace {

// Splits a number pattern at ';' outside quotes.
QStringList SplitSections(const QString& p) {
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : p) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      cur += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      cur += c;
    } else if (c == ';') {
      out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  out << cur;
  return out;
}

using NumberPattern = NumberFormat::Section;

NumberPattern ParsePattern(const QString& s) {
  NumberPattern p;
  bool afterPoint = false, seenDigit = false, done = false;
  QString* lit = &p.prefix;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == '\'' || c == '"') {
      const int end = s.indexOf(c, i + 1);
      const int stop = end < 0 ? s.size() : end;
      *lit += s.mid(i + 1, stop - i - 1);
      i = stop;
      continue;
    }
    const bool digit = c == '0' || c == '#';
    if (!done && (digit || (c == '.' && !afterPoint) || (c == ',' && !afterPoint && seenDigit))) {
      if (seenDigit || digit || c == '.') {
        seenDigit = seenDigit || digit;
        if (c == '.') afterPoint = true;
        else if (c == ',') p.grouping = true;
        else if (afterPoint) { ++p.maxDec; if (c == '0') p.minDec = p.maxDec; }
        else if (c == '0') ++p.minInt;
        p.hasDigits = true;
        lit = &p.suffix;
        continue;
      }
    }
    if (p.hasDigits) done = true;
    *lit += c;
  }
  return p;
}

QString Group(const QString& digits) {
  QString out;
  const int n = digits.size();
  out.reserve(n + n / 3);
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

QString ApplyPattern(const NumberPattern& p, double x) {
  if (!p.hasDigits) return p.prefix + p.suffix;
  QString s = QString::number(x, 'f', p.maxDec);
  QString intPart = s, decPart;
  const int dot = s.indexOf('.');
  if (dot >= 0) {
    intPart = s.left(dot);
    decPart = s.mid(dot + 1);
  }
  while (decPart.size() > p.minDec && decPart.endsWith('0')) decPart.chop(1);
  if (intPart == "0" && p.minInt == 0) intPart.clear();
  while (intPart.size() < p.minInt) intPart.prepend('0');
  if (p.grouping) intPart = Group(intPart);
  QString out = p.prefix + intPart;
  if (!decPart.isEmpty()) out += '.' + decPart;
  if (intPart.isEmpty() && decPart.isEmpty()) out += '0';
  return out + p.suffix;
}

}  // namespace

NumberFormat::NumberFormat(const QString& pattern) : plain_(pattern.isEmpty()) {
  if (plain_) return;
  const QStringList sections = SplitSections(pattern);
  positive_ = ParsePattern(sections[0]);
  scale_ = std::pow(10.0, positive_.maxDec);
  if (sections.size() >= 2 && !sections[1].isEmpty()) negative_ = ParsePattern(sections[1]);
  if (sections.size() >= 3 && !sections[2].isEmpty()) zero_ = ParsePattern(sections[2]);
}

QString NumberFormat::Format(double x) const {
  if (plain_) return Value::Number(x).toText();
  if (!std::isfinite(x)) return QString::number(x);
  // Sign and zero are decided on the rounded value, so -0.001 under "0.00" reads 0.00.
  const double rounded = std::round(std::fabs(x) * scale_) / scale_;
  if (rounded == 0 && zero_) return ApplyPattern(*zero_, 0);
  if (x < 0 && rounded != 0) {
    if (negative_) return ApplyPattern(*negative_, -x);
    return '-' + ApplyPattern(positive_, -x);
  }
  return ApplyPattern(positive_, std::fabs(x));
}

QString FormatFloat(const QString& pattern, double x) { return NumberFormat(pattern).Format(x); }

QString FormatDateTime(const QString& pattern, double serial) {
  if (pattern.isEmpty()) return Value::DateTime(serial).toText();
  const auto [d, t] = SplitSerial(serial);
  static const QLocale en(QLocale::English, QLocale::UnitedStates);  // month and day names
  // Whether the pattern asks for a 12-hour clock.
  const QString lower = pattern.toLower();
  const bool twelve = lower.contains("am/pm") || lower.contains("ampm") || lower.contains("a/p");
  QString out;
  bool lastWasHour = false;
  const int n = pattern.size();
  for (int i = 0; i < n;) {
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    int run = 1;
    while (i + run < n && pattern[i + run].toLower() == lc) ++run;
    if (c == '\'' || c == '"') {
      const int end = pattern.indexOf(c, i + 1);
      const int stop = end < 0 ? n : end;
      out += pattern.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    if (QStringView(lower).mid(i, 5) == u"am/pm") {
      out += t.hour() < 12 ? (c == 'a' ? "am" : "AM") : (c == 'a' ? "pm" : "PM");
      i += 5;
      continue;
    }
    if (QStringView(lower).mid(i, 4) == u"ampm") {
      out += t.hour() < 12 ? "AM" : "PM";
      i += 4;
      continue;
    }
    bool hour = false;
    switch (lc.unicode()) {
      case 'y':
        out += run <= 2 ? QString::number(d.year() % 100).rightJustified(2, '0')
                        : QString::number(d.year());
        break;
      case 'm':
        if (lastWasHour && run <= 2) {
          out += run == 2 ? QString::number(t.minute()).rightJustified(2, '0')
                          : QString::number(t.minute());
        } else if (run >= 4) {
          out += en.monthName(d.month(), QLocale::LongFormat);
        } else if (run == 3) {
          out += en.monthName(d.month(), QLocale::ShortFormat);
        } else {
          out += run == 2 ? QString::number(d.month()).rightJustified(2, '0')
                          : QString::number(d.month());
        }
        break;
      case 'd':
        if (run >= 4) out += en.dayName(d.dayOfWeek(), QLocale::LongFormat);
        else if (run == 3) out += en.dayName(d.dayOfWeek(), QLocale::ShortFormat);
        else out += run == 2 ? QString::number(d.day()).rightJustified(2, '0')
                             : QString::number(d.day());
        break;
      case 'h': {
        int h = t.hour();
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += run >= 2 ? QString::number(h).rightJustified(2, '0') : QString::number(h);
        hour = true;
        break;
      }
      case 'n':
        out += run >= 2 ? QString::number(t.minute()).rightJustified(2, '0')
                        : QString::number(t.minute());
        break;
      case 's':
        out += run >= 2 ? QString::number(t.second()).rightJustified(2, '0')
                        : QString::number(t.second());
        break;
      case 'z':
        out += QString::number(t.msec()).rightJustified(3, '0');
        break;
      default:
        out += pattern.mid(i, run);
        // Separators between an hour and its minutes keep "mm" meaning minutes.
        if (c == ':' || c == ' ') {
          i += run;
          continue;
        }
        lastWasHour = false;
        i += run;
        continue;
    }
    lastWasHour = hour;
    i += run;
  }
  return out;
}

QString FormatValue(const Value& v, const QString& format) {
  if (format.isEmpty()) return v.toText();
  switch (v.kind()) {
    case Value::Kind::Number: return FormatFloat(format, v.toNumber());
    case Value::Kind::Date:
    case Value::Kind::DateTime: return FormatDateTime(format, v.toNumber());
    default: return v.toText();
  }
}

}  // namespace orv::reporting
