/*
 * Presents a DatasetModel through a proxy that keeps only the source columns whose field name
 * matches a configured GridColumn, compared case-insensitively. Each kept column takes that
 * GridColumn's caption as its header. Display and edit text can be replaced cell by cell through
 * the CellText callback; when it returns nullopt, the source's own data is shown. FieldValue reads
 * stored values by grid row, mapping back to the source row and asking the dataset directly, and
 * RowOf searches those values row by row.
 */
#include "admin/users/grid_columns.h"

#include "data/dataset.h"

namespace orv::admin {

GridColumns::GridColumns(data::DatasetModel* source, std::vector<GridColumn> columns, CellText cellText, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source), columns_(std::move(columns)), cellText_(std::move(cellText)) {
  setSourceModel(source);
}

QString GridColumns::SourceField(int sourceColumn) const {
  const int field = source_->fieldIndex(sourceColumn);
  data::Dataset* ds = source_->dataset();
  // A negative field index, a missing dataset or an index at or past FieldCount all give "", and
  // ColumnOf treats "" as a column not shown.
  if (field < 0 || !ds || field >= ds->FieldCount()) return {};
  return ds->field(field).name();
}

const GridColumn* GridColumns::ColumnOf(int sourceColumn) const {
  const QString name = SourceField(sourceColumn);
  if (name.isEmpty()) return nullptr;
  for (const GridColumn& c : columns_)
    if (c.field.compare(name, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

bool GridColumns::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const { return ColumnOf(sourceColumn) != nullptr; }

QVariant GridColumns::data(const QModelIndex& index, int role) const {
  if (index.isValid() && cellText_ && (role == Qt::DisplayRole || role == Qt::EditRole)) {
    const QModelIndex source = mapToSource(index);
    if (const GridColumn* c = ColumnOf(source.column())) {
      if (std::optional<QString> text = cellText_(source.row(), c->field)) return *text;
    }
  }
  return QSortFilterProxyModel::data(index, role);
}

QVariant GridColumns::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    // The shown columns are the accepted source columns in their order.
    int seen = -1;
    // With accepted source columns 0, 2 and 3, section 1 returns column 2's caption; a section
    // past the last accepted column falls through to the base header.
    for (int c = 0; c < source_->columnCount(); ++c)
      if (const GridColumn* column = ColumnOf(c); column && ++seen == section) return column->caption;
  }
  return QSortFilterProxyModel::headerData(section, orientation, role);
}

QVariant GridColumns::FieldValue(int row, const QString& field) const {
  data::Dataset* ds = source_->dataset();
  if (!ds || !ds->active() || row < 0 || row >= rowCount()) return {};
  const data::Field* f = ds->FindField(field);
  if (!f) return {};
  // Grid rows need not match dataset records once the proxy maps them, so the row goes through
  // column 0 to its source row before the record is read.
  const int sourceRow = mapToSource(index(row, 0)).row();
  if (sourceRow < 0 || sourceRow >= ds->RecordCount()) return {};
  return ds->ValueAt(sourceRow, f->index());
}

int GridColumns::RowOf(const QString& field, const QVariant& value) const {
  for (int row = 0; row < rowCount(); ++row)
    if (FieldValue(row, field).toString() == value.toString()) return row;
  return -1;
}

}  // namespace orv::admin
