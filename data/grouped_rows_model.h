#pragma once
// A grouped grid over a flat model: one top-level group row per distinct group name, sorted by
// name, with the source rows of that group as its children in source order. Source rows that
// belong to no group (a grid's new row) follow the groups at the top level, in source order.
// Groups appear and disappear with their rows; a row whose group name changes moves to its new
// group. Cells of source rows are the source's (editing included); a group row shows its name
// in the first column and cannot be edited.
#include <QAbstractProxyModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orv::data {

class GroupedRowsModel : public QAbstractProxyModel {
  Q_OBJECT

 public:
  // The group of a source row (by row number, valid only while the source has that row);
  // nullopt: the row belongs to no group.
  using GroupOf = std::function<std::optional<QString>(int sourceRow)>;

  // `source` is not owned and must outlive this model (or be replaced first).
  GroupedRowsModel(QAbstractItemModel* source, GroupOf groupOf, QObject* parent = nullptr);
  ~GroupedRowsModel() override;

  void setSourceModel(QAbstractItemModel* source) override;
  bool isGroup(const QModelIndex& index) const;  // a group row (not a source row)

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

 private:
  struct Group {
    QString name;
    std::vector<int> rows;  // source rows, ascending
  };

  void Rebuild();
  void SourceRowsInserted(int first, int last);
  void SourceRowsAboutToBeRemoved(int first, int last);
  void SourceRowsRemoved(int first, int last);
  void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
  // Shifts every stored source row >= `from` by `delta`.
  void Shift(int from, int delta);
  // Adds source row `row` (its number already current) to its group or the loose rows, telling the views.
  void Place(int row);
  // Takes source row `row` out of its group (dropping an emptied group) or the loose rows, telling the views.
  void Take(int row);
  int GroupPosition(const Group* group) const;
  // Where a group of `name` is or would go among the sorted groups.
  int GroupSlot(const QString& name) const;
  // The proxy position of source row `row`: its group (nullptr: a loose row) and row under it; {nullptr, -1} when absent.
  std::pair<const Group*, int> Find(int row) const;

  GroupOf groupOf_;
  std::vector<std::unique_ptr<Group>> groups_;  // sorted by name; stable addresses back child indexes
  std::vector<int> loose_;                      // source rows of no group, ascending
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace orv::data
