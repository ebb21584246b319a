#include "data/field_list.h"

namespace orv::data {

QStringList ParseFieldList(const QString& text) {
  QStringList out;
  for (const QString& part : text.split(u';')) {
    QString name = part.trimmed();
    if (!name.isEmpty()) out.push_back(name);
  }
  return out;
}

}  // namespace orv::data
