#pragma once
// The tie of a lookup field to its source dataset: a map from key values to the result
// value, built from the source's stored rows once per source generation.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>

#include "data/field.h"
#include "data/observer.h"

namespace orv::data {

class LookupLink : public DatasetObserver {
 public:
  explicit LookupLink(const LookupDef& def);
  ~LookupLink() override;
  LookupLink(const LookupLink&) = delete;
  LookupLink& operator=(const LookupLink&) = delete;

  const LookupDef& def() const { return def_; }
  // The result for `keys` (one value per source key field, in any convertible type); null
  // when the source is closed or gone or no row matches.
  QVariant Find(const QVariantList& keys);

  void DatasetEvent(Dataset&, DataEvent, int) override {}
  void DatasetDestroyed(Dataset& dataset) override;

 private:
  void Rebuild();
  QString KeyText(const QVariantList& keys, bool* ok) const;

  LookupDef def_;
  std::vector<FieldType> keyTypes_;
  QHash<QString, QVariant> map_;
  uint64_t builtGeneration_ = 0;
  bool built_ = false;
};

}  // namespace orv::data
