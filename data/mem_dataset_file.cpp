// Saving and loading an in-memory dataset.
#include "data/error.h"
#include "data/mem_dataset.h"
#include "data/mem_file.h"

namespace orv::data {

void MemDataset::SaveToFile(const QString& path) {
  CheckActive("save");
  CheckIdle("save");
  CheckBrowseMode();
  std::vector<MemFieldSpec> specs;
  for (int i = 0; i < DataFieldCount(); ++i) specs.push_back({DataField(i).name(), DataField(i).type(), DataField(i).size()});
  WriteMemFile(path, specs, columns_, rows_);
}

void MemDataset::LoadFromFile(const QString& path) {
  CheckIdle("load");
  MemTable t = ReadMemFile(path);
  if (DataFieldCount() > 0) {
    bool same = static_cast<size_t>(DataFieldCount()) == t.fields.size();
    for (size_t i = 0; same && i < t.fields.size(); ++i) {
      const Field& f = DataField(static_cast<int>(i));
      same = f.name().compare(t.fields[i].name, Qt::CaseInsensitive) == 0 && f.type() == t.fields[i].type &&
             f.size() == t.fields[i].size;
    }
    if (!same)
      throw DatasetError(QStringLiteral("Cannot load '%1': its fields do not match those of dataset '%2'").arg(path, name()));
  }
  if (active()) {
    if (editing()) Cancel();
    NotifyWillMove();
  } else if (DataFieldCount() == 0) {
    for (const MemFieldSpec& f : t.fields) AddDataField(f.name, f.type, f.size);
    PutLookupFieldsLast();
  }
  columns_ = std::move(t.columns);
  rows_ = t.rows;
  capacity_ = rows_;
  order_.Clear();
  MarkDirty(CursorIntent::First);
  if (active()) RowsReplaced();
  else Open();
}

}  // namespace orv::data
