#pragma once
// What a dataset tells the views, bindings and detail links attached to it.
namespace orv::data {

class Dataset;

enum class DataEvent {
  Reset,         // anything may have changed: rows, order, fields, open state
  RowInserted,   // arg: position of the new row
  RowDeleted,    // arg: position the row had
  RowChanged,    // arg: position of a row whose stored values changed
  Scrolled,      // arg: position of the new current row (-1 when none)
  StateChanged,  // Browse / Edit / Insert / Inactive changed
  FieldChanged,  // arg: field index whose value in the row being edited changed
};

class DatasetObserver {
 public:
  virtual ~DatasetObserver() = default;
  // Display notification. While the dataset's controls are disabled these are held back and
  // replaced by one Reset when they are enabled again. Must not throw.
  virtual void DatasetEvent(Dataset& dataset, DataEvent event, int arg) = 0;
  // Before Post: write pending edits (e.g. text typed into a widget) into the fields. May
  // throw to stop the post. Always delivered.
  virtual void FlushEdits(Dataset& dataset) {}
  // The current row is about to change (navigation, append, delete, close, refresh). May
  // throw to stop the move. Always delivered.
  virtual void DatasetWillMove(Dataset& dataset) {}
  // The dataset is being destroyed: forget it. Must not call into it. Always delivered.
  virtual void DatasetDestroyed(Dataset& dataset) {}
};

}  // namespace orv::data
