#pragma once
// Ties a detail MemDataset to the current row of a master dataset: the detail shows only the
// rows whose detail fields equal the master fields of the master's current row. The detail
// follows the master's moves while the master's controls are enabled (the link is one of the
// master's observers), and posts a pending detail edit before the master moves.
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <vector>

#include "data/observer.h"

namespace orv::data {

class Field;
class MemDataset;

class MasterLink : public DatasetObserver {
 public:
  // Field lists of equal length; the fields are resolved when the detail opens.
  MasterLink(MemDataset* detail, Dataset* master, QStringList masterFields, QStringList detailFields);
  ~MasterLink() override;
  MasterLink(const MasterLink&) = delete;
  MasterLink& operator=(const MasterLink&) = delete;

  Dataset* master() const { return master_; }
  const QStringList& masterFields() const { return masterFields_; }
  const QStringList& detailFields() const { return detailFields_; }
  // The master's current key converted to the detail fields' types; false when the master is
  // closed, has no current row or a key value is null (the detail then shows no rows).
  bool CurrentKey(QVariantList* key) const;

  void DatasetEvent(Dataset& dataset, DataEvent event, int arg) override;
  void DatasetWillMove(Dataset& dataset) override;
  void DatasetDestroyed(Dataset& dataset) override;

 private:
  void Resolve() const;

  MemDataset* detail_;
  Dataset* master_;
  QStringList masterFields_, detailFields_;
  // Field lookups by name, redone when the master's generation moves (fields change only
  // when it opens), so that a detail append does not search names every row.
  mutable uint64_t resolvedFor_ = 0;
  mutable bool resolved_ = false;
  mutable std::vector<const Field*> masterKey_;
  mutable std::vector<const Field*> detailKey_;
};

}  // namespace orv::data
