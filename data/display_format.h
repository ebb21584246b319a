#pragma once
// Display formats stored on fields and applied by views. Number formats use the characters
// 0 (digit, always shown), # (digit, shown when significant), , (thousands grouping in the
// integer part), . (decimal point); other characters are copied; up to three sections
// "positive;negative;zero" (a negative section is shown without its own minus sign).
// Date formats use d, m, y (dd/mm/yyyy); Boolean formats are "text for true;text for false".
#include <QDate>
#include <QString>
#include <QVariant>

#include "data/field_type.h"

namespace orv::data {

// FormatNumber(1234.5, "#,##0.00") == "1,234.50".
QString FormatNumber(double value, const QString& format);
// FormatDate(QDate(2026,1,5), "dd/mm/yyyy") == "05/01/2026".
QString FormatDate(const QDate& date, const QString& format);
// A canonical field value as a view shows it: "" for null; the format applied when not empty;
// otherwise numbers as AsString, dates in the locale's short format, "True"/"False".
QString DisplayText(const QVariant& value, FieldType type, const QString& format);

}  // namespace orv::data
