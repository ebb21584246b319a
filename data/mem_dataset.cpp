#include "data/mem_dataset.h"

#include <algorithm>

#include "data/error.h"
#include "data/field_list.h"
#include "data/master_link.h"
#include "data/value_convert.h"

namespace orv::data {

MemDataset::MemDataset(QString name) : Dataset(std::move(name)) {}

MemDataset::~MemDataset() = default;

Field& MemDataset::AddField(const QString& name, FieldType type, int size) { return AddDataField(name, type, size); }

std::vector<int> MemDataset::ResolveIndex(const QStringList& names) const {
  std::vector<int> stores;
  for (const QString& n : names) {
    const Field* f = FindField(n);
    if (!f || f->kind() != FieldKind::Data)
      throw DatasetError(QStringLiteral("Index field '%1' is not a stored field of dataset '%2'").arg(n, name()));
    stores.push_back(StoreOf(*f));
  }
  return stores;
}

const std::vector<int>& MemDataset::ResolveLink() {
  linkStores_ = link_ ? ResolveIndex(link_->detailFields()) : std::vector<int>();
  return linkStores_;
}

void MemDataset::CreateColumns() {
  columns_.clear();
  for (int i = 0; i < DataFieldCount(); ++i) columns_.emplace_back(DataField(i).type());
  rows_ = 0;
  capacity_ = 0;
}

void MemDataset::CreateDataSet() {
  CheckIdle("create");
  Close();
  Open();
}

void MemDataset::EmptyDataSet() {
  CheckActive("empty");
  CheckIdle("empty");
  if (editing()) Cancel();
  NotifyWillMove();
  for (Column& c : columns_) c.Clear();
  rows_ = 0;
  order_.Clear();
  MarkDirty(CursorIntent::First);
  RowsReplaced();
}

void MemDataset::ApplyIndex(const QStringList& names, bool descending) {
  if (active() || DataFieldCount() > 0) ResolveIndex(names);  // refuse unknown names now
  if (active()) {
    CheckIdle("reorder");
    CheckBrowseMode();
  }
  indexFields_ = names;
  indexFieldNames_ = names.join(QStringLiteral("; "));
  descending_ = descending;
  if (!active()) return;
  order_.SetKeys(ResolveIndex(indexFields_), descending_);
  MarkDirty(CursorIntent::Row);
  RowsReplaced();
}

void MemDataset::SetIndexFieldNames(const QString& names) { ApplyIndex(ParseFieldList(names), false); }

void MemDataset::SortOn(const QStringList& fields, bool descending) { ApplyIndex(fields, descending); }

void MemDataset::SetMasterLink(Dataset* master, const QString& masterFields, const QString& detailFields) {
  CheckIdle("link");
  const QStringList mf = ParseFieldList(masterFields);
  const QStringList df = detailFields.trimmed().isEmpty() ? mf : ParseFieldList(detailFields);
  if (!master || mf.isEmpty() || mf.size() != df.size())
    throw DatasetError(QStringLiteral("Master link of dataset '%1' needs a master and as many detail fields as master fields").arg(name()));
  if (DataFieldCount() > 0) ResolveIndex(df);
  if (active()) CheckBrowseMode();
  link_.reset();
  link_ = std::make_unique<MasterLink>(this, master, mf, df);
  if (active()) ResolveLink();
  linkKeyValid_ = false;
  MarkDirty(CursorIntent::First);
  if (active()) RowsReplaced();
}

void MemDataset::ClearMasterLink() {
  CheckIdle("unlink");
  if (!link_) return;
  if (active()) CheckBrowseMode();
  link_.reset();
  linkStores_.clear();
  MarkDirty(CursorIntent::First);
  if (active()) RowsReplaced();
}

Dataset* MemDataset::master() const { return link_ ? link_->master() : nullptr; }

void MemDataset::SetFilter(Filter filter) {
  CheckIdle("filter");
  if (active()) CheckBrowseMode();
  filter_ = std::move(filter);
  MarkDirty(CursorIntent::First);
  if (active()) RowsReplaced();
}

void MemDataset::MasterChanged() {
  if (!active() || !link_) return;
  QVariantList key;
  const bool ok = link_->CurrentKey(&key);
  // linkKey_ is the key of the last range built; a dirty view is rebuilt with the master's key
  // of that moment anyway, so only a different key needs the cursor sent to the first row.
  if (ok == linkKeyValid_) {
    bool same = true;
    if (ok) {
      const std::vector<int>& cols = linkStores_;
      for (int i = 0; i < key.size() && same; ++i)
        same = SameValue(key[i], linkKey_[i], columns_[static_cast<size_t>(cols[static_cast<size_t>(i)])].type());
    }
    if (same) return;
  }
  if (editing()) {
    // The master moved without asking first (its controls were re-enabled): keep what can be kept.
    try {
      CheckBrowseMode();
    } catch (...) {
      Cancel();
    }
  }
  MarkDirty(CursorIntent::First);
  RowsReplaced();
}

void MemDataset::MarkDirty(CursorIntent intent) {
  viewDirty_ = true;
  if (intent != CursorIntent::Row || intent_ != CursorIntent::First) intent_ = intent;
}

int MemDataset::ViewSize() const {
  switch (viewKind_) {
    case ViewKind::Identity: return static_cast<int>(rows_);
    case ViewKind::Ordered: return static_cast<int>(ordered_->size());
    case ViewKind::Own: return static_cast<int>(view_.size());
  }
  return 0;
}

uint32_t MemDataset::RowAt(int pos) const {
  switch (viewKind_) {
    case ViewKind::Identity: return static_cast<uint32_t>(pos);
    case ViewKind::Ordered: return (*ordered_)[static_cast<size_t>(pos)];
    case ViewKind::Own: return view_[static_cast<size_t>(pos)];
  }
  return 0;
}

int MemDataset::PositionOf(uint32_t row) const {
  if (viewKind_ == ViewKind::Identity) return row < rows_ ? static_cast<int>(row) : -1;
  const std::vector<uint32_t>& list = viewKind_ == ViewKind::Ordered ? *ordered_ : view_;
  // Both lists are in index order with the row number as last key.
  auto less = [this](uint32_t a, uint32_t b) {
    int c = order_.keys().empty() ? 0 : order_.CompareKeys(columns_, a, b);
    return c != 0 ? c < 0 : a < b;
  };
  auto it = std::lower_bound(list.begin(), list.end(), row, less);
  return it != list.end() && *it == row ? static_cast<int>(it - list.begin()) : -1;
}

void MemDataset::BuildOwnView(const std::vector<uint32_t>* ordered) {
  view_.clear();
  QVariantList key;
  std::vector<int> cols;
  if (link_) {
    linkKeyValid_ = link_->CurrentKey(&key);
    linkKey_ = key;
    if (!linkKeyValid_) return;  // no master row: no detail rows
    cols = linkStores_;
  }
  auto keyOrder = [&](uint32_t r) {  // row against the master key, in index direction
    for (size_t i = 0; i < cols.size(); ++i) {
      int c = columns_[static_cast<size_t>(cols[i])].CompareValue(r, key[static_cast<int>(i)]);
      if (c != 0) return order_.descending() ? -c : c;
    }
    return 0;
  };
  auto accept = [&](uint32_t r) { return !filter_ || filter_(RowRef(this, r)); };
  const std::vector<int>& keys = order_.keys();
  const bool rangeByIndex = ordered && !cols.empty() && keys.size() >= cols.size() &&
                            std::equal(cols.begin(), cols.end(), keys.begin());
  if (rangeByIndex) {
    auto lo = std::partition_point(ordered->begin(), ordered->end(), [&](uint32_t r) { return keyOrder(r) < 0; });
    auto hi = std::partition_point(lo, ordered->end(), [&](uint32_t r) { return keyOrder(r) <= 0; });
    for (auto it = lo; it != hi; ++it)
      if (accept(*it)) view_.push_back(*it);
    return;
  }
  auto visit = [&](uint32_t r) {
    if ((cols.empty() || keyOrder(r) == 0) && accept(r)) view_.push_back(r);
  };
  if (ordered) {
    for (uint32_t r : *ordered) visit(r);
  } else {
    for (size_t r = 0; r < rows_; ++r) visit(static_cast<uint32_t>(r));
  }
}

void MemDataset::EnsureView() {
  if (!viewDirty_) return;
  const std::vector<uint32_t>* ordered = order_.keys().empty() ? nullptr : &order_.Resolve(columns_, rows_);
  if (!link_ && !filter_) {
    viewKind_ = ordered ? ViewKind::Ordered : ViewKind::Identity;
    ordered_ = ordered;
  } else {
    BuildOwnView(ordered);
    viewKind_ = ViewKind::Own;
  }
  viewDirty_ = false;
  const int n = ViewSize();
  auto clamp = [n](int p) { return n == 0 ? -1 : std::clamp(p, 0, n - 1); };
  int pos = -1;
  switch (intent_) {
    case CursorIntent::First: pos = n > 0 ? 0 : -1; break;
    case CursorIntent::Position: pos = clamp(curPos_); break;
    case CursorIntent::Row:
      pos = cur_ >= 0 ? PositionOf(static_cast<uint32_t>(cur_)) : -1;
      if (pos < 0) pos = clamp(curPos_);
      break;
  }
  curPos_ = pos;
  cur_ = pos >= 0 ? RowAt(pos) : -1;
  intent_ = CursorIntent::Row;
}

uint32_t MemDataset::CurrentRow() {
  // Right after an append the new row is current; no need to place it in the order yet.
  if (!(intent_ == CursorIntent::Row && cur_ >= 0 && static_cast<size_t>(cur_) < rows_)) EnsureView();
  return static_cast<uint32_t>(cur_);
}

void MemDataset::DoOpen() {
  if (DataFieldCount() == 0) throw DatasetError(QStringLiteral("Dataset '%1' has no fields defined").arg(name()));
  // Columns already there were loaded from a file; otherwise the dataset starts empty.
  if (columns_.size() != static_cast<size_t>(DataFieldCount())) CreateColumns();
  order_.SetKeys(ResolveIndex(indexFields_), descending_);
  ResolveLink();
  linkKeyValid_ = false;
  MarkDirty(CursorIntent::First);
}

void MemDataset::DoClose() {
  columns_.clear();
  rows_ = 0;
  capacity_ = 0;
  order_.Clear();
  view_.clear();
  view_.shrink_to_fit();
  MarkDirty(CursorIntent::First);
}

void MemDataset::DoRefresh() { MarkDirty(CursorIntent::Row); }

int MemDataset::DoRowCount() {
  EnsureView();
  return ViewSize();
}

bool MemDataset::DoHasCurrent() {
  if (viewDirty_ && intent_ == CursorIntent::Row && cur_ >= 0 && static_cast<size_t>(cur_) < rows_) return true;
  EnsureView();
  return curPos_ >= 0;
}

int MemDataset::DoCursor() {
  EnsureView();
  return curPos_;
}

void MemDataset::DoSetCursor(int pos) {
  EnsureView();
  curPos_ = pos;
  cur_ = RowAt(pos);
  intent_ = CursorIntent::Row;
}

QVariant MemDataset::DoRead(int pos, int store) {
  EnsureView();
  return columns_[static_cast<size_t>(store)].Get(RowAt(pos));
}

std::optional<MemDataset::ColumnView> MemDataset::ViewOf(int fieldIndex) {
  if (!active() || state() == DatasetState::Edit) return std::nullopt;
  const Field& f = field(fieldIndex);
  if (f.kind() == FieldKind::Lookup) return std::nullopt;
  EnsureView();
  const uint32_t* rows = viewKind_ == ViewKind::Identity ? nullptr
                         : viewKind_ == ViewKind::Ordered ? ordered_->data()
                                                          : view_.data();
  return ColumnView{&columns_[static_cast<size_t>(StoreOf(f))], rows, ViewSize()};
}

QVariant MemDataset::DoReadCurrent(int store) { return columns_[static_cast<size_t>(store)].Get(CurrentRow()); }

void MemDataset::DoInsert(const std::vector<QVariant>& values) {
  // Grow every column first (by half) so that the appends below cannot fail half-way.
  if (rows_ >= capacity_) {
    const size_t want = std::max<size_t>(64, capacity_ + capacity_ / 2);
    for (Column& c : columns_) c.Reserve(want);
    capacity_ = want;
  }
  for (size_t i = 0; i < columns_.size(); ++i) columns_[i].Append(values[i]);
  ++rows_;
  cur_ = static_cast<int64_t>(rows_ - 1);
  viewDirty_ = true;
  intent_ = CursorIntent::Row;
}

void MemDataset::DoUpdate(const std::vector<QVariant>& values, const std::vector<char>& changed) {
  const uint32_t row = CurrentRow();
  bool keyChanged = false, membershipChanged = false;
  for (int k : order_.keys())
    keyChanged = keyChanged || (changed[static_cast<size_t>(k)] && columns_[static_cast<size_t>(k)].CompareValue(row, values[static_cast<size_t>(k)]) != 0);
  for (int k : linkStores_)
    membershipChanged = membershipChanged || (changed[static_cast<size_t>(k)] && columns_[static_cast<size_t>(k)].CompareValue(row, values[static_cast<size_t>(k)]) != 0);
  if (filter_) membershipChanged = true;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (changed[i]) columns_[i].Set(row, values[i]);
  if (keyChanged) order_.Invalidate();
  if (keyChanged || membershipChanged) {
    MarkDirty(CursorIntent::Row);
    cur_ = row;
  }
}

void MemDataset::DoDelete() {
  EnsureView();
  const uint32_t row = static_cast<uint32_t>(cur_);
  const int pos = curPos_;
  for (Column& c : columns_) c.Erase(row);
  order_.EraseRow(row);
  --rows_;
  viewDirty_ = true;
  curPos_ = pos;
  cur_ = -1;
  intent_ = CursorIntent::Position;
}

void MemDataset::InitNewRow(std::vector<QVariant>& values) {
  if (!link_) return;
  if (!link_->CurrentKey(&newRowKey_)) return;  // a member: no list allocated per appended row
  const std::vector<int>& cols = linkStores_;
  for (size_t i = 0; i < cols.size(); ++i) values[static_cast<size_t>(cols[i])] = newRowKey_[static_cast<int>(i)];
}

QVariant MemDataset::RowValue(uint32_t row, int fieldIndex) {
  const Field& f = field(fieldIndex);
  if (f.kind() == FieldKind::Lookup) return LookupValue(f, [this, row](int i) { return RowValue(row, i); });
  return columns_[static_cast<size_t>(StoreOf(f))].Get(row);
}

QVariant RowRef::Value(int fieldIndex) const { return dataset_->RowValue(row_, fieldIndex); }

QVariant RowRef::Value(const QString& name) const { return dataset_->RowValue(row_, dataset_->FieldByName(name).index()); }

}  // namespace orv::data
