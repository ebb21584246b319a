#include "reporting/formatting.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <QHash>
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

// A double's integer part has at most this many digits.
constexpr size_t kMaxIntegerDigits = 309;

// Writes `x` (not negative) with `decimals` places into [first, last), rounded from its exact
// binary value with a tie going up (52.625 to two places is 52.63), and returns the end. The
// standard conversion sends a tie to the even digit, so ties are found and carried here: `x`
// lies exactly halfway when its exact expansion has decimals + 1 places, which is when it is an
// odd multiple of 2^-(decimals + 1).
char* FixedDigits(double x, int decimals, char* first, char* last) {
  int exponent = 0;
  const double fraction = std::frexp(x, &exponent);  // x = fraction * 2^exponent
  constexpr int kMantissaBits = std::numeric_limits<double>::digits;
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
  exponent -= kMantissaBits;
  if (mantissa != 0) {
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    exponent += zeros;
  }
  const bool tie = mantissa != 0 && exponent == -(decimals + 1);
  if (!tie) return std::to_chars(first, last, x, std::chars_format::fixed, decimals).ptr;
  // Exact with one place more (its last digit is 5): drop it and carry one into the rest.
  char* end = std::to_chars(first, last, x, std::chars_format::fixed, decimals + 1).ptr - 1;
  if (decimals == 0) --end;  // the point before the dropped digit
  char* d = end;
  while (d != first) {
    --d;
    if (*d == '.') continue;
    if (*d != '9') {
      ++*d;
      return end;
    }
    *d = '0';
  }
  // All nines: one more integer digit.
  std::memmove(first + 1, first, static_cast<size_t>(end - first));
  *first = '1';
  return end + 1;
}

// `x` (not negative) by one section. The digits come from the exact binary value rounded to the
// section's decimals (as printf rounds), written into a buffer: this runs for every number a
// page shows, each time the page is exported.
QString ApplyPattern(const NumberPattern& p, double x, bool minus = false) {
  if (!p.hasDigits) return (minus ? QStringLiteral("-") : QString()) + p.prefix + p.suffix;
  char stack[512];
  std::string heap;
  const size_t room = kMaxIntegerDigits + 4 + static_cast<size_t>(p.maxDec);
  char* digits = stack;
  if (room > sizeof stack) {
    heap.resize(room);
    digits = heap.data();
  }
  const char* end = FixedDigits(x, p.maxDec, digits, digits + room);
  const char* point = std::find(static_cast<const char*>(digits), end, '.');
  size_t intLen = static_cast<size_t>(point - digits);
  const char* dec = point == end ? end : point + 1;
  size_t decLen = static_cast<size_t>(end - dec);
  while (decLen > static_cast<size_t>(p.minDec) && dec[decLen - 1] == '0') --decLen;
  if (intLen == 1 && digits[0] == '0' && p.minInt == 0) intLen = 0;
  const size_t pad = intLen < static_cast<size_t>(p.minInt) ? p.minInt - intLen : 0;
  const size_t shown = intLen + pad;

  std::string text;
  text.reserve(shown + shown / 3 + decLen + 2);
  for (size_t i = 0; i < shown; ++i) {
    if (p.grouping && i > 0 && (shown - i) % 3 == 0) text += ',';
    text += i < pad ? '0' : digits[i - pad];
  }
  if (decLen > 0) {
    text += '.';
    text.append(dec, decLen);
  }
  if (shown == 0 && decLen == 0) text += '0';
  QString out;
  out.reserve(1 + p.prefix.size() + static_cast<qsizetype>(text.size()) + p.suffix.size());
  if (minus) out += u'-';  // before the section's own text, as in "-$5.00"
  out += p.prefix;
  out += QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
  out += p.suffix;
  return out;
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
    return ApplyPattern(positive_, -x, true);
  }
  return ApplyPattern(positive_, std::fabs(x));
}

namespace {

// A report formats its values by a handful of patterns: each is parsed once per thread.
template <class Format>
const Format& ParsedOnce(const QString& pattern) {
  constexpr qsizetype kMaxParsedPatterns = 64;
  thread_local QHash<QString, Format> parsed;
  auto it = parsed.constFind(pattern);
  if (it == parsed.constEnd()) {
    if (parsed.size() >= kMaxParsedPatterns) parsed.clear();
    it = parsed.emplace(pattern, pattern);
  }
  return *it;
}

// Appends `v` in decimal, zero-padded on the left to `width` characters.
void AppendNumber(QString& out, int v, int width) {
  if (v < 0) {  // not a calendar field's value: as QString would pad it
    out += QString::number(v).rightJustified(width, u'0');
    return;
  }
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  for (auto n = static_cast<int>(end - digits); n < width; ++n) out += u'0';
  out += QLatin1StringView(digits, end);
}

struct CalendarNames {
  QString month[2][12];  // [long][month - 1]
  QString day[2][7];     // [long][day of week - 1]
};

const CalendarNames& EnglishNames() {
  static const CalendarNames names = [] {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    CalendarNames n;
    for (int isLong = 0; isLong < 2; ++isLong) {
      const QLocale::FormatType type = isLong ? QLocale::LongFormat : QLocale::ShortFormat;
      for (int m = 1; m <= 12; ++m) n.month[isLong][m - 1] = en.monthName(m, type);
      for (int d = 1; d <= 7; ++d) n.day[isLong][d - 1] = en.dayName(d, type);
    }
    return n;
  }();
  return names;
}

}  // namespace

QString FormatFloat(const QString& pattern, double x) { return ParsedOnce<NumberFormat>(pattern).Format(x); }

DateTimeFormat::DateTimeFormat(const QString& pattern) : plain_(pattern.isEmpty()) {
  if (plain_) return;
  const QString lower = pattern.toLower();
  twelve_ = lower.contains("am/pm") || lower.contains("ampm") || lower.contains("a/p");
  // Literal text joins the piece before it when that is literal too.
  auto literal = [this](const QString& text) {
    if (!pieces_.empty() && pieces_.back().field == Field::Literal) pieces_.back().text += text;
    else pieces_.push_back({Field::Literal, 0, text});
  };
  bool lastWasHour = false;  // "m" and "mm" right after an hour are its minutes
  const int n = pattern.size();
  for (int i = 0; i < n;) {
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    int run = 1;
    while (i + run < n && pattern[i + run].toLower() == lc) ++run;
    if (c == '\'' || c == '"') {
      const int end = pattern.indexOf(c, i + 1);
      const int stop = end < 0 ? n : end;
      literal(pattern.mid(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    if (QStringView(lower).mid(i, 5) == u"am/pm") {
      pieces_.push_back({c == 'a' ? Field::HalfLower : Field::HalfUpper, 0, {}});
      i += 5;
      continue;
    }
    if (QStringView(lower).mid(i, 4) == u"ampm") {
      pieces_.push_back({Field::HalfUpper, 0, {}});
      i += 4;
      continue;
    }
    // A number field's width: 2 zero-pads it, 1 shows its digits alone.
    const int width = run >= 2 ? 2 : 1;
    Piece piece{Field::Literal, 0, {}};
    switch (lc.unicode()) {
      case 'y': piece = run <= 2 ? Piece{Field::ShortYear, 2, {}} : Piece{Field::Year, 1, {}}; break;
      case 'm':
        if (lastWasHour && run <= 2) piece = {Field::Minute, width, {}};
        else if (run >= 4) piece = {Field::LongMonth, 0, {}};
        else if (run == 3) piece = {Field::ShortMonth, 0, {}};
        else piece = {Field::Month, width, {}};
        break;
      case 'd':
        if (run >= 4) piece = {Field::LongDay, 0, {}};
        else if (run == 3) piece = {Field::ShortDay, 0, {}};
        else piece = {Field::Day, width, {}};
        break;
      case 'h': piece = {Field::Hour, width, {}}; break;
      case 'n': piece = {Field::Minute, width, {}}; break;
      case 's': piece = {Field::Second, width, {}}; break;
      case 'z': piece = {Field::Millisecond, 3, {}}; break;
      default:
        literal(pattern.mid(i, run));
        // Separators between an hour and its minutes keep "mm" meaning minutes.
        if (c != ':' && c != ' ') lastWasHour = false;
        i += run;
        continue;
    }
    pieces_.push_back(std::move(piece));
    lastWasHour = lc == 'h';
    i += run;
  }
}

QString DateTimeFormat::Format(double serial) const {
  if (plain_) return Value::DateTime(serial).toText();
  const auto [d, t] = SplitSerial(serial);
  const CalendarNames& names = EnglishNames();
  QString out;
  for (const Piece& p : pieces_) {
    switch (p.field) {
      case Field::Literal: out += p.text; break;
      case Field::ShortYear: AppendNumber(out, d.year() % 100, p.width); break;
      case Field::Year: AppendNumber(out, d.year(), p.width); break;
      case Field::Month: AppendNumber(out, d.month(), p.width); break;
      case Field::ShortMonth: out += names.month[0][d.month() - 1]; break;
      case Field::LongMonth: out += names.month[1][d.month() - 1]; break;
      case Field::Day: AppendNumber(out, d.day(), p.width); break;
      case Field::ShortDay: out += names.day[0][d.dayOfWeek() - 1]; break;
      case Field::LongDay: out += names.day[1][d.dayOfWeek() - 1]; break;
      case Field::Hour: {
        int h = t.hour();
        if (twelve_) h = h % 12 == 0 ? 12 : h % 12;
        AppendNumber(out, h, p.width);
        break;
      }
      case Field::Minute: AppendNumber(out, t.minute(), p.width); break;
      case Field::Second: AppendNumber(out, t.second(), p.width); break;
      case Field::Millisecond: AppendNumber(out, t.msec(), p.width); break;
      case Field::HalfLower: out += QLatin1StringView(t.hour() < 12 ? "am" : "pm"); break;
      case Field::HalfUpper: out += QLatin1StringView(t.hour() < 12 ? "AM" : "PM"); break;
    }
  }
  return out;
}

QString FormatDateTime(const QString& pattern, double serial) {
  return ParsedOnce<DateTimeFormat>(pattern).Format(serial);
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
