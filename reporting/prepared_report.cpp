#include "reporting/prepared_report.h"

#include "reporting/error.h"

namespace orv::reporting {

int PreparedReport::InternStyle(const TextStyle& s) {
  for (size_t i = 0; i < styles.size(); ++i)
    if (styles[i] == s) return static_cast<int>(i);
  if (styles.size() >= 32767) throw ReportError(QString("too many different styles in a report"));
  styles.push_back(s);
  return static_cast<int>(styles.size()) - 1;
}

int PreparedReport::InternFormat(const QString& f) {
  const qsizetype i = formats.indexOf(f);
  if (i >= 0) return static_cast<int>(i);
  if (formats.size() >= 32767) throw ReportError(QString("too many different formats in a report"));
  formats.push_back(f);
  return static_cast<int>(formats.size()) - 1;
}

}  // namespace orv::reporting
