#pragma once
// The columns a list window's grid shows: chosen fields of a DatasetModel, in the model's
// order, under the window's own captions. A window may put its own text in a cell in place of
// the field's (the built-in users' level names); nothing is written to the table.
#include <QSortFilterProxyModel>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "data/dataset_model.h"

namespace orv::admin {

struct GridColumn {
  QString field;    // the dataset field shown (any case)
  QString caption;  // the column title
};

class GridColumns : public QSortFilterProxyModel {
 public:
  // Text shown instead of `field`'s display text in `sourceRow`, or nullopt for the field's own.
  using CellText = std::function<std::optional<QString>(int sourceRow, const QString& field)>;

  // `source` must outlive this model; it becomes the source model.
  GridColumns(data::DatasetModel* source, std::vector<GridColumn> columns, CellText cellText = {},
              QObject* parent = nullptr);

  // The value of `field` in grid row `row` (its stored value; null when the row or field is missing).
  QVariant FieldValue(int row, const QString& field) const;
  // The first grid row whose `field` equals `value` as text, or -1.
  int RowOf(const QString& field, const QVariant& value) const;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 protected:
  bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

 private:
  // The field name behind a source column ("" when none).
  QString SourceField(int sourceColumn) const;
  const GridColumn* ColumnOf(int sourceColumn) const;

  data::DatasetModel* source_;
  std::vector<GridColumn> columns_;
  CellText cellText_;
};

}  // namespace orv::admin
