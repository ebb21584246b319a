#pragma once
// A dataset over one xBase table file, opened through a named database of a Session. The
// rows are the live rows its filter selects (an xBase condition run by xb::Query), in record
// order. Post writes through the engine, which refuses values that do not fit (the error
// passes through and nothing is written); Delete marks the row deleted and hides it.
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "data/database.h"
#include "data/dataset.h"

namespace xb {
class Table;
class Term;
}

namespace orv::data {

enum class OpenMode {
  Shared,     // reads and writes beside other non-exclusive handles
  Exclusive,  // the only handle on the file (needed by Pack); opening fails while others are open
  ReadOnly,   // never writes
};

class DbfDataset : public Dataset {
 public:
  explicit DbfDataset(Session& session, QString name = {});
  ~DbfDataset() override;

  // Alias of the session database giving the folder (REQUIRES inactive).
  void SetDatabaseName(const QString& alias);
  const QString& databaseName() const { return databaseName_; }
  // File name in that folder; without extension ".DBF" is meant (REQUIRES inactive).
  void SetTableName(const QString& tableName);
  const QString& tableName() const { return tableName_; }
  void SetOpenMode(OpenMode mode);  // REQUIRES inactive
  OpenMode openMode() const { return mode_; }

  // The condition selecting rows. When open, the rows are selected again at once from the
  // file as it is now (rows other handles appended included) and the first one becomes
  // current; a condition the engine rejects throws xb::ExpressionError and the previous filter
  // and rows stay. REQUIRES browse mode when open.
  void SetFilter(const xb::Term& condition);
  void ClearFilter();  // every live row
  // The same from text ("" = every live row), for conditions that exist only as text.
  void SetFilter(const QString& expression);
  const QString& filter() const { return filter_; }
  // Selects `condition` (nullopt: every live row), opening the dataset when it is closed,
  // and moves to the first row.
  void Requery(const std::optional<xb::Term>& condition);

  // Declares a field that must exist in the file with a matching type (String: the C field's
  // length; Int32/Int64: N or F without decimals; Float: N or F; Date: D; Boolean: L). With
  // declared fields only those are shown; without, every field of the file is, as
  // DatasetTypeFor (dbf_values.h) maps it. REQUIRES inactive.
  Field& DeclareField(const QString& name, FieldType type, int size = 0);

  // Removes the rows marked deleted from the file. REQUIRES open with OpenMode::Exclusive.
  void Pack();

  // The open file (empty when closed) and the engine's handle (nullptr when closed).
  std::filesystem::path path() const;
  xb::Table* table() const { return table_.get(); }
  // The file's record number of the current row; 0 when there is none or a row is being inserted.
  uint32_t RecordNumber() const { return pos_ >= 0 && state() != DatasetState::Insert ? rows_[static_cast<size_t>(pos_)] : 0; }

  bool CanModify() const override { return mode_ != OpenMode::ReadOnly; }

 protected:
  void DoOpen() override;
  void DoClose() override;
  void DoRefresh() override;
  int DoRowCount() override { return static_cast<int>(rows_.size()); }
  bool DoHasCurrent() override { return pos_ >= 0; }
  int DoCursor() override { return pos_; }
  void DoSetCursor(int pos) override { pos_ = pos; }
  QVariant DoRead(int pos, int store) override;
  QVariant DoReadCurrent(int store) override { return DoRead(pos_, store); }
  void DoInsert(const std::vector<QVariant>& values) override;
  void DoUpdate(const std::vector<QVariant>& values, const std::vector<char>& changed) override;
  void DoDelete() override;

 private:
  void CheckInactive(const char* what) const;
  void BindFields();
  std::vector<uint32_t> Select(const QString& expression) const;
  const uint8_t* Record(uint32_t recno);

  Session& session_;
  QString databaseName_, tableName_, filter_;
  OpenMode mode_ = OpenMode::Shared;
  bool declared_ = false;
  std::unique_ptr<xb::Table> table_;
  std::vector<uint32_t> rows_;  // record numbers of the rows shown
  int pos_ = -1;
  std::vector<int> fileField_;  // file field index of each data field
  uint32_t cachedRecno_ = 0;    // record held in cache_ (0 = none)
  std::vector<uint8_t> cache_;
};

}  // namespace orv::data
