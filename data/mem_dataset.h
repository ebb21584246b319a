#pragma once
// An in-memory dataset: fields defined by its owner, rows kept in typed columns, an optional
// index order ("CoID; BranchID", stable), an optional master-detail link and filter, and
// saving to / loading from a small binary file (mem_file_format.h).
//
// Appending costs O(1) per row: the index order, the master range and the filter are applied
// lazily, the next time positions are needed (navigation, RecordCount, a view repainting).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/dataset.h"
#include "data/mem_column.h"
#include "data/row_order.h"
#include "data/row_ref.h"

namespace orv::data {

class MasterLink;

class MemDataset : public Dataset {
 public:
  using Filter = std::function<bool(const RowRef&)>;

  explicit MemDataset(QString name = {});
  ~MemDataset() override;

  // Defines a stored field. REQUIRES inactive. `size` is the most characters a String keeps.
  Field& AddField(const QString& name, FieldType type, int size = 0);
  // Creates empty storage for the defined fields and opens it (a previous content is dropped).
  void CreateDataSet();
  // Drops every row; stays open. REQUIRES active.
  void EmptyDataSet();

  // Field names separated by ';' (any case, blanks allowed); "" = append order. Throws
  // DatasetError for a name that is not a stored field.
  void SetIndexFieldNames(const QString& names);
  const QString& indexFieldNames() const { return indexFieldNames_; }

  // Shows only rows whose `detailFields` equal the master's `masterFields` in its current row
  // ("A; B"; detailFields empty = the same names). The master must outlive the link or be
  // destroyed first (the link is then dropped).
  void SetMasterLink(Dataset* master, const QString& masterFields, const QString& detailFields = {});
  void ClearMasterLink();
  Dataset* master() const;

  // Shows only the rows `filter` accepts; an empty function shows every row.
  void SetFilter(Filter filter);

  // Writes every row (in append order, whatever the index, range or filter) to `path`
  // through a temporary file renamed into place. Throws DatasetError when it cannot.
  void SaveToFile(const QString& path);
  // Replaces the rows with those of `path` and opens. When fields are defined, the file's
  // must match them (names any case, types, sizes); otherwise the file's are taken. Throws
  // DatasetError for a missing, truncated, damaged or foreign file; the dataset is then unchanged.
  void LoadFromFile(const QString& path);

  // A data field's stored column and the current view over it, for readers that read values
  // in place (the report engine): `rows[pos]` is the stored row at position `pos` (null when
  // the two are the same) for `count` positions. Valid until the dataset next changes. Nullopt
  // for a lookup field, while inactive, and while a row is edited (ValueAt shows the edit).
  struct ColumnView {
    const Column* column;
    const uint32_t* rows;
    int count;
  };
  std::optional<ColumnView> ViewOf(int field);

  bool CanSort() const override { return true; }
  // Index on `fields`, ascending or descending (rows with equal keys keep append order).
  void SortOn(const QStringList& fields, bool descending) override;

 protected:
  void DoOpen() override;
  void DoClose() override;
  void DoRefresh() override;
  int DoRowCount() override;
  bool DoHasCurrent() override;
  int DoCursor() override;
  void DoSetCursor(int pos) override;
  QVariant DoRead(int pos, int store) override;
  QVariant DoReadCurrent(int store) override;
  void DoInsert(const std::vector<QVariant>& values) override;
  void DoUpdate(const std::vector<QVariant>& values, const std::vector<char>& changed) override;
  void DoDelete() override;
  void InitNewRow(std::vector<QVariant>& values) override;

 private:
  friend class MasterLink;
  friend class RowRef;

  enum class ViewKind { Identity, Ordered, Own };  // row = pos / order list / view_ list
  enum class CursorIntent { Row, Position, First };

  std::vector<int> ResolveIndex(const QStringList& names) const;
  const std::vector<int>& ResolveLink();  // detail field stores of the link, cached
  void CreateColumns();
  void ApplyIndex(const QStringList& names, bool descending);
  void MasterChanged();  // from the link: re-range when the master's key changed
  void MarkDirty(CursorIntent intent);
  void EnsureView();
  void BuildOwnView(const std::vector<uint32_t>* ordered);
  int PositionOf(uint32_t row) const;
  uint32_t RowAt(int pos) const;
  uint32_t CurrentRow();
  int ViewSize() const;
  QVariant RowValue(uint32_t row, int fieldIndex);

  std::vector<Column> columns_;
  size_t rows_ = 0;
  size_t capacity_ = 0;  // rows every column has room for
  RowOrder order_;
  QString indexFieldNames_;
  QStringList indexFields_;
  bool descending_ = false;
  std::unique_ptr<MasterLink> link_;
  std::vector<int> linkStores_;
  QVariantList linkKey_;  // master key the view was built for
  bool linkKeyValid_ = false;
  QVariantList newRowKey_;
  Filter filter_;

  bool viewDirty_ = true;
  ViewKind viewKind_ = ViewKind::Identity;
  const std::vector<uint32_t>* ordered_ = nullptr;  // the order list when viewKind_ == Ordered
  std::vector<uint32_t> view_;
  CursorIntent intent_ = CursorIntent::First;
  int64_t cur_ = -1;  // current row number (valid with intent Row)
  int curPos_ = -1;   // its position (valid when the view is clean)
};

}  // namespace orv::data
