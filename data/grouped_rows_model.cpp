#include "data/grouped_rows_model.h"

#include <algorithm>
#include <map>

namespace orv::data {

namespace {

// Group order: by name as a reader sorts it (case aside), exact text breaking ties.
bool NameBefore(const QString& a, const QString& b) {
  const int c = QString::compare(a, b, Qt::CaseInsensitive);
  return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

struct NameOrder {
  bool operator()(const QString& a, const QString& b) const { return NameBefore(a, b); }
};

}  // namespace

GroupedRowsModel::GroupedRowsModel(QAbstractItemModel* source, GroupOf groupOf, QObject* parent)
    : QAbstractProxyModel(parent), groupOf_(std::move(groupOf)) {
  setSourceModel(source);
}

GroupedRowsModel::~GroupedRowsModel() {
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
}

void GroupedRowsModel::setSourceModel(QAbstractItemModel* source) {
  beginResetModel();
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  connections_.clear();
  QAbstractProxyModel::setSourceModel(source);
  if (source) {
    auto& c = connections_;
    // Changes this model does not follow row by row are taken as a reset.
    const auto begin = [this] { beginResetModel(); };
    const auto end = [this] {
      Rebuild();
      endResetModel();
    };
    c.push_back(connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin));
    c.push_back(connect(source, &QAbstractItemModel::modelReset, this, end));
    c.push_back(connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin));
    c.push_back(connect(source, &QAbstractItemModel::layoutChanged, this, end));
    c.push_back(connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin));
    c.push_back(connect(source, &QAbstractItemModel::rowsMoved, this, end));
    c.push_back(connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin));
    c.push_back(connect(source, &QAbstractItemModel::columnsInserted, this, end));
    c.push_back(connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin));
    c.push_back(connect(source, &QAbstractItemModel::columnsRemoved, this, end));
    c.push_back(connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, begin));
    c.push_back(connect(source, &QAbstractItemModel::columnsMoved, this, end));
    c.push_back(connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
      if (!parent.isValid()) SourceRowsInserted(first, last);
    }));
    c.push_back(connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                        [this](const QModelIndex& parent, int first, int last) {
                          if (!parent.isValid()) SourceRowsAboutToBeRemoved(first, last);
                        }));
    c.push_back(connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first, int last) {
      if (!parent.isValid()) SourceRowsRemoved(first, last);
    }));
    c.push_back(connect(source, &QAbstractItemModel::dataChanged, this, &GroupedRowsModel::SourceDataChanged));
    c.push_back(connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged));
  }
  Rebuild();
  endResetModel();
}

void GroupedRowsModel::Rebuild() {
  groups_.clear();
  loose_.clear();
  const QAbstractItemModel* source = sourceModel();
  if (!source) return;
  std::map<QString, std::vector<int>, NameOrder> byName;
  for (int r = 0; r < source->rowCount(); ++r) {
    const std::optional<QString> name = groupOf_(r);
    if (name) byName[*name].push_back(r);
    else loose_.push_back(r);
  }
  for (auto& [name, rows] : byName) groups_.push_back(std::make_unique<Group>(Group{name, std::move(rows)}));
}

void GroupedRowsModel::Shift(int from, int delta) {
  const auto shift = [from, delta](std::vector<int>& rows) {
    for (int& r : rows)
      if (r >= from) r += delta;
  };
  for (auto& g : groups_) shift(g->rows);
  shift(loose_);
}

int GroupedRowsModel::GroupPosition(const Group* group) const {
  for (size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i].get() == group) return static_cast<int>(i);
  return -1;
}

int GroupedRowsModel::GroupSlot(const QString& name) const {
  const auto at = std::lower_bound(groups_.begin(), groups_.end(), name,
                                   [](const std::unique_ptr<Group>& g, const QString& n) { return NameBefore(g->name, n); });
  return static_cast<int>(at - groups_.begin());
}

std::pair<const GroupedRowsModel::Group*, int> GroupedRowsModel::Find(int row) const {
  const auto in = [row](const std::vector<int>& rows) {
    const auto at = std::lower_bound(rows.begin(), rows.end(), row);
    return at != rows.end() && *at == row ? static_cast<int>(at - rows.begin()) : -1;
  };
  for (const auto& g : groups_)
    if (const int pos = in(g->rows); pos >= 0) return {g.get(), pos};
  return {nullptr, in(loose_)};
}

void GroupedRowsModel::Place(int row) {
  const std::optional<QString> name = groupOf_(row);
  const int groups = static_cast<int>(groups_.size());
  if (!name) {
    const int pos = static_cast<int>(std::lower_bound(loose_.begin(), loose_.end(), row) - loose_.begin());
    beginInsertRows({}, groups + pos, groups + pos);
    loose_.insert(loose_.begin() + pos, row);
    endInsertRows();
    return;
  }
  const int slot = GroupSlot(*name);
  if (slot < groups && groups_[static_cast<size_t>(slot)]->name == *name) {
    std::vector<int>& rows = groups_[static_cast<size_t>(slot)]->rows;
    const int pos = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin());
    beginInsertRows(index(slot, 0), pos, pos);
    rows.insert(rows.begin() + pos, row);
    endInsertRows();
    return;
  }
  beginInsertRows({}, slot, slot);
  groups_.insert(groups_.begin() + slot, std::make_unique<Group>(Group{*name, {row}}));
  endInsertRows();
}

void GroupedRowsModel::Take(int row) {
  const auto [group, pos] = Find(row);
  if (pos < 0) return;
  const int groups = static_cast<int>(groups_.size());
  if (!group) {
    beginRemoveRows({}, groups + pos, groups + pos);
    loose_.erase(loose_.begin() + pos);
    endRemoveRows();
    return;
  }
  const int slot = GroupPosition(group);
  std::vector<int>& rows = groups_[static_cast<size_t>(slot)]->rows;
  if (rows.size() == 1) {  // its last row: the group goes with it
    beginRemoveRows({}, slot, slot);
    groups_.erase(groups_.begin() + slot);
    endRemoveRows();
    return;
  }
  beginRemoveRows(index(slot, 0), pos, pos);
  rows.erase(rows.begin() + pos);
  endRemoveRows();
}

void GroupedRowsModel::SourceRowsInserted(int first, int last) {
  Shift(first, last - first + 1);
  for (int r = first; r <= last; ++r) Place(r);
}

void GroupedRowsModel::SourceRowsAboutToBeRemoved(int first, int last) {
  for (int r = last; r >= first; --r) Take(r);
}

void GroupedRowsModel::SourceRowsRemoved(int first, int last) { Shift(last + 1, -(last - first + 1)); }

void GroupedRowsModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
  if (!topLeft.isValid() || topLeft.parent().isValid()) return;
  for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
    const auto [group, pos] = Find(r);
    if (pos < 0) continue;
    const std::optional<QString> name = groupOf_(r);
    const bool moved = group ? (!name || *name != group->name) : name.has_value();
    if (moved) {
      Take(r);
      Place(r);
      continue;
    }
    const QModelIndex left = mapFromSource(sourceModel()->index(r, topLeft.column()));
    emit dataChanged(left, left.siblingAtColumn(bottomRight.column()), roles);
  }
}

bool GroupedRowsModel::isGroup(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && !index.internalPointer() && index.row() < static_cast<int>(groups_.size());
}

QModelIndex GroupedRowsModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, nullptr);
  return createIndex(row, column, groups_[static_cast<size_t>(parent.row())].get());
}

QModelIndex GroupedRowsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || !child.internalPointer()) return {};
  return createIndex(GroupPosition(static_cast<const Group*>(child.internalPointer())), 0, nullptr);
}

int GroupedRowsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(groups_.size() + loose_.size());
  if (parent.column() != 0 || !isGroup(parent)) return 0;
  return static_cast<int>(groups_[static_cast<size_t>(parent.row())]->rows.size());
}

int GroupedRowsModel::columnCount(const QModelIndex&) const { return sourceModel() ? sourceModel()->columnCount() : 0; }

bool GroupedRowsModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QModelIndex GroupedRowsModel::sibling(int row, int column, const QModelIndex& index) const {
  return index.isValid() ? this->index(row, column, index.parent()) : QModelIndex();
}

QVariant GroupedRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (isGroup(index)) {
    if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
      return groups_[static_cast<size_t>(index.row())]->name;
    return {};
  }
  return sourceModel()->data(mapToSource(index), role);
}

QVariant GroupedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !sourceModel()) return {};
  return sourceModel()->headerData(section, orientation, role);
}

Qt::ItemFlags GroupedRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  if (isGroup(index)) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return sourceModel()->flags(mapToSource(index)) | Qt::ItemNeverHasChildren;
}

QModelIndex GroupedRowsModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || !sourceModel()) return {};
  if (const auto* g = static_cast<const Group*>(proxyIndex.internalPointer()))
    return sourceModel()->index(g->rows[static_cast<size_t>(proxyIndex.row())], proxyIndex.column());
  const int loose = proxyIndex.row() - static_cast<int>(groups_.size());
  if (loose < 0) return {};  // a group row
  return sourceModel()->index(loose_[static_cast<size_t>(loose)], proxyIndex.column());
}

QModelIndex GroupedRowsModel::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid()) return {};
  const auto [group, pos] = Find(sourceIndex.row());
  if (pos < 0) return {};
  if (group) return createIndex(pos, sourceIndex.column(), const_cast<Group*>(group));
  return createIndex(static_cast<int>(groups_.size()) + pos, sourceIndex.column(), nullptr);
}

}  // namespace orv::data
