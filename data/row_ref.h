#pragma once
// One stored row of an in-memory dataset, as a filter sees it.
#include <QString>
#include <QVariant>
#include <cstdint>

namespace orv::data {

class MemDataset;

class RowRef {
 public:
  QVariant Value(int fieldIndex) const;       // canonical value of a data or lookup field
  QVariant Value(const QString& name) const;  // any case; throws DatasetError when missing

 private:
  friend class MemDataset;
  RowRef(MemDataset* dataset, uint32_t row) : dataset_(dataset), row_(row) {}
  MemDataset* dataset_;
  uint32_t row_;
};

}  // namespace orv::data
