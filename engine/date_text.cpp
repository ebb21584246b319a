#include "engine/date_text.h"

#include <QRegularExpression>

namespace orv::engine {

namespace {

// "dd/MM/yy" -> "dd/MM/yyyy": a two-digit year cannot be read back without guessing the century.
QString WithFourDigitYear(QString format) {
  static const QRegularExpression years(QStringLiteral("y+"));
  return format.replace(years, QStringLiteral("yyyy"));
}

bool Usable(const QDate& d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; }

}  // namespace

DateText::DateText(const QLocale& locale, xb::CtodFormat order)
    : locale_(locale), format_(WithFourDigitYear(locale.dateFormat(QLocale::ShortFormat))), order_(order) {}

QString DateText::Format(const QDate& d) const { return locale_.toString(d, format_); }

QString DateText::FormatSpan(const QDate& from, const QDate& to) const {
  return Format(from) + QStringLiteral(" - ") + Format(to);
}

std::optional<QDate> DateText::Parse(const QString& text) const {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QDate local = locale_.toDate(t, format_);
  if (Usable(local)) return local;
  static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}$"));
  if (iso.match(t).hasMatch()) {
    const QStringList parts = t.split(u'-');
    const QDate d(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    return Usable(d) ? std::optional<QDate>(d) : std::nullopt;
  }
  const std::optional<xb::Date> numbers = xb::ParseCtod(t.toStdString(), order_);
  if (!numbers) return std::nullopt;
  const QDate d(numbers->Year(), numbers->Month(), numbers->Day());
  return Usable(d) ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<DateSpan> DateText::ParseSpan(const QString& text) const {
  const qsizetype dash = text.indexOf(QStringLiteral(" - "));
  if (dash < 0) {
    const std::optional<QDate> one = Parse(text);
    if (!one) return std::nullopt;
    return DateSpan{*one, *one};
  }
  const std::optional<QDate> from = Parse(text.left(dash));
  const std::optional<QDate> to = Parse(text.mid(dash + 3));
  if (!from || !to) return std::nullopt;
  return DateSpan{*from, *to};
}

}  // namespace orv::engine
