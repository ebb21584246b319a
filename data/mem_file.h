#pragma once
// Reading and writing the saved form of an in-memory dataset (mem_file_format.h).
#include <QByteArray>
#include <QString>
#include <vector>

#include "data/field_type.h"
#include "data/mem_column.h"

namespace orv::data {

struct MemFieldSpec {
  QString name;
  FieldType type;
  int size = 0;
};

struct MemTable {
  std::vector<MemFieldSpec> fields;
  std::vector<Column> columns;  // one per field, `rows` values each
  size_t rows = 0;
};

// Writes `rows` rows of `columns` to `path` under a temporary name and renames it into
// place. Throws DatasetError naming the file when it cannot.
void WriteMemFile(const QString& path, const std::vector<MemFieldSpec>& fields,
                  const std::vector<Column>& columns, size_t rows);
// Reads `path`. Throws DatasetError naming the file for a missing, unreadable, truncated,
// damaged or foreign file; never reads past the data it was given.
MemTable ReadMemFile(const QString& path);
// The same on bytes in memory; `what` names them in messages.
MemTable ParseMemFile(const QByteArray& bytes, const QString& what);

}  // namespace orv::data
