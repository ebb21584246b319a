#include "data/lookup_link.h"

#include "data/dataset.h"
#include "data/error.h"
#include "data/value_convert.h"

namespace orv::data {

LookupLink::LookupLink(const LookupDef& def) : def_(def) {
  if (def_.keys.isEmpty() || def_.keys.size() != def_.sourceKeys.size() || def_.resultField.isEmpty())
    throw DatasetError(QStringLiteral("A lookup needs as many key fields as source key fields and a result field"));
  if (def_.source) def_.source->AddObserver(this);
}

LookupLink::~LookupLink() {
  if (def_.source) def_.source->RemoveObserver(this);
}

void LookupLink::DatasetDestroyed(Dataset&) {
  def_.source = nullptr;
  map_.clear();
  built_ = false;
}

QString LookupLink::KeyText(const QVariantList& keys, bool* ok) const {
  QString text;
  *ok = true;
  for (int i = 0; i < keys.size(); ++i) {
    QVariant v;
    try {
      v = ToFieldValue(keys[i], keyTypes_[static_cast<size_t>(i)], 0, def_.sourceKeys[i]);
    } catch (const DatasetError&) {
      *ok = false;  // a value the key field cannot hold matches no row
      return {};
    }
    if (!v.isValid()) text += QChar(0x1E);
    else text += ValueText(v, keyTypes_[static_cast<size_t>(i)]);
    text += QChar(0x1F);
  }
  return text;
}

void LookupLink::Rebuild() {
  map_.clear();
  keyTypes_.clear();
  Dataset& src = *def_.source;
  std::vector<int> keyIdx;
  for (const QString& k : def_.sourceKeys) {
    const Field& f = src.FieldByName(k);
    keyIdx.push_back(f.index());
    keyTypes_.push_back(f.type());
  }
  const int result = src.FieldByName(def_.resultField).index();
  const int n = src.RecordCount();
  QVariantList keys;
  for (int row = 0; row < n; ++row) {
    keys.clear();
    for (int k : keyIdx) keys.push_back(src.StoredValueAt(row, k));
    bool ok = false;
    QString text = KeyText(keys, &ok);
    if (ok && !map_.contains(text)) map_.insert(text, src.StoredValueAt(row, result));
  }
  builtGeneration_ = src.generation();
  built_ = true;
}

QVariant LookupLink::Find(const QVariantList& keys) {
  if (!def_.source || !def_.source->active()) return {};
  for (const QVariant& k : keys)
    if (!k.isValid() || k.isNull()) return {};  // a row without a key looks up nothing
  if (!built_ || builtGeneration_ != def_.source->generation()) Rebuild();
  bool ok = false;
  QString text = KeyText(keys, &ok);
  if (!ok) return {};
  return map_.value(text);
}

}  // namespace orv::data
