#include "data/dataset_model.h"

#include <QItemSelectionModel>

#include "data/dataset.h"

namespace orv::data {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), dataset_(dataset) {
  if (dataset_) dataset_->AddObserver(this);
  Reset();
}

DatasetModel::~DatasetModel() {
  if (dataset_) dataset_->RemoveObserver(this);
}

void DatasetModel::Reset() {
  beginResetModel();
  columns_.clear();
  rows_ = 0;
  appendShown_ = false;
  if (dataset_) {
    appendShown_ = appendRow_ && dataset_->active() && dataset_->CanModify();
    for (int i = 0; i < dataset_->FieldCount(); ++i)
      if (dataset_->field(i).visible()) columns_.push_back(i);
    try {
      rows_ = dataset_->RecordCount();
    } catch (const std::exception& e) {
      emit errorOccurred(QString::fromUtf8(e.what()));
    }
  }
  endResetModel();
  emit currentRowChanged(currentRow());
}

int DatasetModel::fieldIndex(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(column)] : -1;
}

int DatasetModel::currentRow() const {
  if (!dataset_ || !dataset_->active()) return -1;
  if (appendShown_ && dataset_->state() == DatasetState::Insert) return rows_;
  return dataset_->RecNo() - 1;
}

void DatasetModel::SetAppendRow(bool on) {
  if (on == appendRow_) return;
  appendRow_ = on;
  Reset();
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ + (appendShown_ ? 1 : 0); }

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int DatasetModel::DatasetRow(int row) const {
  if (pendingDelta_ == 0 || row < pendingAt_) return row;
  if (pendingDelta_ < 0 && row == pendingAt_) return -1;  // the removed row is gone already
  return row + pendingDelta_;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!dataset_ || !index.isValid() || index.row() >= rowCount()) return {};
  const int f = fieldIndex(index.column());
  const bool appending = isAppendRow(index.row());
  const int row = appending ? -1 : DatasetRow(index.row());
  if (f < 0 || (row < 0 && !appending)) return {};
  // The new row shows the row being appended, or nothing.
  const bool pending = appending && dataset_->state() == DatasetState::Insert;
  try {
    switch (role) {
      case Qt::DisplayRole:
        if (appending) return pending ? dataset_->field(f).DisplayText() : QString();
        return dataset_->DisplayTextAt(row, f);
      case Qt::EditRole:
        if (appending) return pending ? dataset_->field(f).Value() : QVariant();
        return dataset_->ValueAt(row, f);
      case Qt::TextAlignmentRole: {
        const FieldType t = dataset_->field(f).type();
        const bool number = t == FieldType::Int32 || t == FieldType::Int64 || t == FieldType::Float;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
      }
      default: return {};
    }
  } catch (const std::exception&) {
    return {};  // a damaged record shows empty rather than taking the view down
  }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  const int f = fieldIndex(section);
  return f >= 0 ? QVariant(dataset_->field(f).displayLabel()) : QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags out = QAbstractTableModel::flags(index);
  const int f = fieldIndex(index.column());
  if (dataset_ && f >= 0 && dataset_->CanModify() && !dataset_->field(f).readOnly()) out |= Qt::ItemIsEditable;
  return out;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const int f = fieldIndex(index.column());
  if (!dataset_ || role != Qt::EditRole || f < 0 || index.row() >= rowCount()) return false;
  try {
    if (isAppendRow(index.row())) {
      if (dataset_->state() != DatasetState::Insert) dataset_->Append();
    } else {
      if (dataset_->RecNo() != index.row() + 1) dataset_->SetRecNo(index.row() + 1);
      dataset_->Edit();
    }
    dataset_->field(f).SetValue(value);
    return true;
  } catch (const std::exception& e) {
    emit errorOccurred(QString::fromUtf8(e.what()));
    return false;
  }
}

void DatasetModel::sort(int column, Qt::SortOrder order) {
  const int f = fieldIndex(column);
  if (!dataset_ || f < 0 || !dataset_->CanSort() || dataset_->field(f).kind() != FieldKind::Data) return;
  try {
    dataset_->SortOn({dataset_->field(f).name()}, order == Qt::DescendingOrder);
  } catch (const std::exception& e) {
    emit errorOccurred(QString::fromUtf8(e.what()));
  }
}

void DatasetModel::setCurrentRow(int row) {
  if (!dataset_ || !dataset_->active() || row < 0) return;
  if (isAppendRow(row)) {
    if (dataset_->state() == DatasetState::Edit) leaveRow();
    return;
  }
  // While a removal or insert is announced, the view still counts the old rows.
  const int target = DatasetRow(row);
  if (target < 0 || target == currentRow()) return;
  try {
    dataset_->SetRecNo(target + 1);
  } catch (const std::exception& e) {
    Refused(e);
  }
}

void DatasetModel::leaveRow() {
  if (!dataset_ || !dataset_->editing()) return;
  try {
    if (dataset_->modified()) dataset_->Post();
    else dataset_->Cancel();
  } catch (const std::exception& e) {
    Refused(e);
  }
}

void DatasetModel::Refused(const std::exception& e) {
  emit errorOccurred(QString::fromUtf8(e.what()));
  emit currentRowChanged(currentRow());  // views snap back
}

void DatasetModel::DatasetEvent(Dataset&, DataEvent event, int arg) {
  const int lastColumn = static_cast<int>(columns_.size()) - 1;
  switch (event) {
    case DataEvent::Reset:
      Reset();
      break;
    case DataEvent::RowInserted:
      if (arg < 0 || arg > rows_) {
        Reset();
        break;
      }
      pendingAt_ = arg;
      pendingDelta_ = 1;
      beginInsertRows({}, arg, arg);
      pendingDelta_ = 0;
      ++rows_;
      endInsertRows();
      break;
    case DataEvent::RowDeleted:
      if (arg < 0 || arg >= rows_) {
        Reset();
        break;
      }
      pendingAt_ = arg;
      pendingDelta_ = -1;
      beginRemoveRows({}, arg, arg);
      pendingDelta_ = 0;
      --rows_;
      endRemoveRows();
      break;
    case DataEvent::RowChanged:
      if (arg >= 0 && arg < rows_ && lastColumn >= 0) emit dataChanged(index(arg, 0), index(arg, lastColumn));
      break;
    case DataEvent::FieldChanged: {
      // The whole row: lookup fields may depend on the changed one.
      const int row = currentRow();
      if (row >= 0 && row < rowCount() && lastColumn >= 0) emit dataChanged(index(row, 0), index(row, lastColumn));
      break;
    }
    case DataEvent::Scrolled:
      emit currentRowChanged(arg);
      break;
    case DataEvent::StateChanged:
      // A row being appended shows in the new row, which empties again when it is posted or dropped.
      if (appendShown_ && lastColumn >= 0) emit dataChanged(index(rows_, 0), index(rows_, lastColumn));
      break;
  }
}

void DatasetModel::DatasetDestroyed(Dataset&) {
  dataset_ = nullptr;
  Reset();
}

}  // namespace orv::data
