#include "data/dbf_dataset.h"

#include <algorithm>

#include "data/dbf_values.h"
#include "data/error.h"
#include "xbase/builder.h"
#include "xbase/query.h"
#include "xbase/table.h"

namespace orv::data {

namespace {

xb::OpenMode EngineMode(OpenMode mode) {
  switch (mode) {
    case OpenMode::Shared: return xb::OpenMode::Shared;
    case OpenMode::Exclusive: return xb::OpenMode::Exclusive;
    case OpenMode::ReadOnly: return xb::OpenMode::ReadOnly;
  }
  return xb::OpenMode::Shared;
}

}  // namespace

DbfDataset::DbfDataset(Session& session, QString name) : Dataset(std::move(name)), session_(session) {}

DbfDataset::~DbfDataset() = default;

void DbfDataset::CheckInactive(const char* what) const {
  if (active())
    throw DatasetError(QStringLiteral("Cannot change the %1 of dataset '%2' while it is open").arg(QLatin1String(what), name()));
}

void DbfDataset::SetDatabaseName(const QString& alias) {
  CheckInactive("database");
  databaseName_ = alias;
}

void DbfDataset::SetTableName(const QString& tableName) {
  CheckInactive("table name");
  tableName_ = tableName;
}

void DbfDataset::SetOpenMode(OpenMode mode) {
  CheckInactive("open mode");
  mode_ = mode;
}

Field& DbfDataset::DeclareField(const QString& name, FieldType type, int size) {
  if (!declared_) RemoveDataFields();  // fields taken from a file earlier give way
  Field& f = AddDataField(name, type, size);
  declared_ = true;
  return f;
}

std::filesystem::path DbfDataset::path() const { return table_ ? table_->path() : std::filesystem::path(); }

std::vector<uint32_t> DbfDataset::Select(const QString& expression) const {
  xb::Query query(*table_, expression.toStdString());
  std::vector<uint32_t> rows;
  rows.reserve(query.Count());
  for (query.First(); !query.Eof(); query.Next()) rows.push_back(query.RecNo());
  return rows;
}

void DbfDataset::BindFields() {
  const std::vector<xb::FieldDef>& defs = table_->fields();
  const QString file = QString::fromStdString(table_->path().filename().string());
  fileField_.clear();
  if (declared_) {
    for (int i = 0; i < DataFieldCount(); ++i) {
      const Field& f = DataField(i);
      const int at = table_->FieldIndex(f.name().toStdString());
      if (at < 0) throw DatasetError(QStringLiteral("Field '%1' not found in %2").arg(f.name(), file));
      QString why;
      if (!CanStandFor(f.type(), f.size(), defs[static_cast<size_t>(at)], &why))
        throw DatasetError(QStringLiteral("Field '%1' of %2: %3").arg(f.name(), file, why));
      fileField_.push_back(at);
    }
    return;
  }
  // Fields from the file. Kept when the file has the same ones as last time, so that Field
  // references survive the close / pack / reopen cycle.
  bool same = DataFieldCount() == static_cast<int>(defs.size());
  for (size_t i = 0; same && i < defs.size(); ++i) {
    int size = 0;
    const FieldType type = DatasetTypeFor(defs[i], &size);
    const Field& f = DataField(static_cast<int>(i));
    same = f.name() == QString::fromStdString(defs[i].name) && f.type() == type && f.size() == size;
  }
  if (!same) {
    RemoveDataFields();
    for (const xb::FieldDef& d : defs) {
      int size = 0;
      const FieldType type = DatasetTypeFor(d, &size);
      AddDataField(QString::fromStdString(d.name), type, size);
    }
    PutLookupFieldsLast();
  }
  for (size_t i = 0; i < defs.size(); ++i) fileField_.push_back(static_cast<int>(i));
}

void DbfDataset::DoOpen() {
  if (tableName_.trimmed().isEmpty()) throw DatasetError(QStringLiteral("Dataset '%1' has no table name").arg(name()));
  const Database& db = session_.DatabaseNamed(databaseName_);
  table_ = xb::Table::Open(db.TablePath(tableName_), EngineMode(mode_), session_.options());
  try {
    BindFields();
    rows_ = Select(filter_);
  } catch (...) {
    table_.reset();
    rows_.clear();
    throw;
  }
  pos_ = rows_.empty() ? -1 : 0;
  cachedRecno_ = 0;
}

void DbfDataset::DoClose() {
  table_.reset();
  rows_.clear();
  pos_ = -1;
  cachedRecno_ = 0;
}

void DbfDataset::DoRefresh() {
  const uint32_t keep = pos_ >= 0 ? rows_[static_cast<size_t>(pos_)] : 0;
  const int oldPos = pos_;
  table_->Refresh();
  rows_ = Select(filter_);
  cachedRecno_ = 0;
  auto it = std::lower_bound(rows_.begin(), rows_.end(), keep);
  if (keep != 0 && it != rows_.end() && *it == keep) pos_ = static_cast<int>(it - rows_.begin());
  else pos_ = rows_.empty() ? -1 : std::clamp(oldPos, 0, static_cast<int>(rows_.size()) - 1);
}

void DbfDataset::SetFilter(const QString& expression) {
  if (!active()) {
    filter_ = expression;
    return;
  }
  CheckIdle("filter");
  CheckBrowseMode();
  table_->Refresh();
  std::vector<uint32_t> rows = Select(expression);  // throws before anything changes
  NotifyWillMove();
  filter_ = expression;
  rows_ = std::move(rows);
  pos_ = rows_.empty() ? -1 : 0;
  cachedRecno_ = 0;
  RowsReplaced();
}

void DbfDataset::SetFilter(const xb::Term& condition) { SetFilter(QString::fromStdString(condition.text())); }

void DbfDataset::ClearFilter() { SetFilter(QString()); }

void DbfDataset::Requery(const std::optional<xb::Term>& condition) {
  if (condition) SetFilter(*condition);
  else ClearFilter();
  Open();
  First();
}

void DbfDataset::Pack() {
  CheckActive("pack");
  CheckIdle("pack");
  if (mode_ != OpenMode::Exclusive)
    throw DatasetError(QStringLiteral("Cannot pack dataset '%1': its table is not open exclusively").arg(name()));
  CheckBrowseMode();
  NotifyWillMove();
  table_->Pack();
  rows_ = Select(filter_);
  pos_ = rows_.empty() ? -1 : 0;
  cachedRecno_ = 0;
  RowsReplaced();
}

const uint8_t* DbfDataset::Record(uint32_t recno) {
  if (recno != cachedRecno_) {
    // The engine's pointer lasts only until its next call; reading a memo is such a call.
    const uint8_t* rec = table_->ReadRecord(recno);
    cache_.assign(rec, rec + table_->recordLength());
    cachedRecno_ = recno;
  }
  return cache_.data();
}

QVariant DbfDataset::DoRead(int pos, int store) {
  const uint8_t* rec = Record(rows_[static_cast<size_t>(pos)]);
  const int at = fileField_[static_cast<size_t>(store)];
  return ReadDbfValue(*table_, rec, table_->fields()[static_cast<size_t>(at)], DataField(store).type());
}

void DbfDataset::DoInsert(const std::vector<QVariant>& values) {
  xb::RecordBuffer record = table_->NewRecord();
  for (size_t i = 0; i < values.size(); ++i)
    WriteDbfValue(record, fileField_[i], DataField(static_cast<int>(i)).type(), values[i], table_->codec());
  const uint32_t recno = table_->Append(record);
  rows_.push_back(recno);
  pos_ = static_cast<int>(rows_.size()) - 1;
  cachedRecno_ = 0;
}

void DbfDataset::DoUpdate(const std::vector<QVariant>& values, const std::vector<char>& changed) {
  const uint32_t recno = rows_[static_cast<size_t>(pos_)];
  xb::RecordBuffer record = table_->RecordFor(recno);
  for (size_t i = 0; i < values.size(); ++i)
    if (changed[i]) WriteDbfValue(record, fileField_[i], DataField(static_cast<int>(i)).type(), values[i], table_->codec());
  table_->Write(recno, record);
  cachedRecno_ = 0;
}

void DbfDataset::DoDelete() {
  table_->MarkDeleted(rows_[static_cast<size_t>(pos_)]);
  rows_.erase(rows_.begin() + pos_);
  if (pos_ >= static_cast<int>(rows_.size())) pos_ = static_cast<int>(rows_.size()) - 1;
  cachedRecno_ = 0;
}

}  // namespace orv::data
