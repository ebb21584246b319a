#pragma once
// A table model over a dataset: one row per row of the dataset's view, one column per
// visible field, display formats applied. It follows the dataset's notifications (so bulk
// appends under DisableControls cost it nothing until one reset at EnableControls), sorts
// through the dataset, and keeps a view's current row and the dataset's current row in step.
// Optionally a last, empty "new row" takes a row being appended: typing into it appends one.
#include <QAbstractTableModel>
#include <exception>
#include <vector>

#include "data/observer.h"


namespace orv::data {

class Dataset;

class DatasetModel : public QAbstractTableModel, public DatasetObserver {
  Q_OBJECT

 public:
  // `dataset` is not owned; the model detaches itself when either goes away.
  explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);
  ~DatasetModel() override;

  Dataset* dataset() const { return dataset_; }
  int fieldIndex(int column) const;  // the dataset field shown in `column`, or -1
  // The dataset's current row; the new row while the dataset is appending one; -1 when none.
  int currentRow() const;
  // Shows a last, empty row after the dataset's rows (when the dataset is open and can be
  // modified): setting a cell there appends a row to the dataset and sets the field; the row
  // shows what was set until it is posted (it then appears among the rows) or cancelled.
  void SetAppendRow(bool on);
  bool isAppendRow(int row) const { return appendShown_ && row == rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Editing a cell moves the dataset to that row, puts it into Edit and sets the field.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Orders the dataset on the column's field when it can sort (MemDataset: its index).
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  void DatasetEvent(Dataset& dataset, DataEvent event, int arg) override;
  void DatasetDestroyed(Dataset& dataset) override;

 public slots:
  // Makes `row` the dataset's current row (a pending edit is posted first). On the new row,
  // only the pending edit of another row is posted: nothing is appended until a cell is set.
  void setCurrentRow(int row);
  // The view left the rows for one that is not a dataset row: a pending edit is posted (an
  // unchanged one dropped). A refused post is reported and the views go back to its row.
  void leaveRow();

 signals:
  void currentRowChanged(int row);
  // An operation started from the view failed (a refused value, a failed post).
  void errorOccurred(const QString& message);

 private:
  void Reset();
  // Reports a failure and sends the views back to the dataset's current row.
  void Refused(const std::exception& e);
  // The dataset row shown as `row`, or -1. The dataset reports an insert or removal after the
  // fact; between begin... and end... the views must still see the old rows, so rows at or
  // after the change are shifted back meanwhile.
  int DatasetRow(int row) const;

  Dataset* dataset_;
  std::vector<int> columns_;  // dataset field index per column
  int rows_ = 0;              // the dataset rows the views were last told (without the new row)
  bool appendRow_ = false;    // asked for
  bool appendShown_ = false;  // shown (the views were told), after the dataset rows
  int pendingAt_ = -1;        // position of an insert (+1) or removal (-1) being announced
  int pendingDelta_ = 0;
};

}  // namespace orv::data
