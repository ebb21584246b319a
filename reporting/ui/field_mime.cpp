#include "reporting/ui/field_mime.h"

#include <QMimeData>

namespace orv::reporting {

namespace {
constexpr char kMime[] = "application/x-orvenstar-report-field";
}

QMimeData* EncodeFieldDrop(const FieldDrop& drop) {
  auto* mime = new QMimeData;
  mime->setData(kMime, (QString(drop.numeric ? "N" : "T") + drop.text).toUtf8());
  mime->setText(drop.text);
  return mime;
}

bool DecodeFieldDrop(const QMimeData* mime, FieldDrop* drop) {
  if (!mime || !mime->hasFormat(kMime)) return false;
  const QString s = QString::fromUtf8(mime->data(kMime));
  if (s.size() < 2 || (s[0] != 'N' && s[0] != 'T')) return false;
  drop->numeric = s[0] == 'N';
  drop->text = s.mid(1);
  return true;
}

}  // namespace orv::reporting
