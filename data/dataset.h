#pragma once
// A dataset: rows of typed fields with a current row, the states Inactive / Browse / Edit /
// Insert, navigation, events and attached views. Storage is left to subclasses (MemDataset,
// DbfDataset).
//
// Events fire in this order (nothing else of this class runs between them):
//   Append:  OnNewRecord, AfterScroll
//   Post:    BeforePost, <row written>, AfterPost
//   Delete:  BeforeDelete, <row removed>, AfterScroll, AfterDelete
//   Edit, Cancel: no events
//   First/Next/Prior/Last/SetRecNo/Locate: AfterScroll when the current row changed
// An exception from OnNewRecord, BeforePost, BeforeDelete or a field's OnValidate aborts the
// operation: state, current row and values stay as they were. AfterDelete is the last thing
// Delete does, so its handler may close, pack and reopen this dataset and its siblings.
// While a before-event runs, the dataset refuses to change state or move (DatasetError).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/field.h"
#include "data/observer.h"

namespace orv::data {

enum class DatasetState { Inactive, Browse, Edit, Insert };

class Dataset {
 public:
  using Event = std::function<void(Dataset&)>;

  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  const QString& name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }

  // ---- fields ----
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& field(int index) const { return *fields_[static_cast<size_t>(index)]; }  // REQUIRES a valid index
  Field* FindField(const QString& name) const;    // any case; nullptr when missing
  Field& FieldByName(const QString& name) const;  // any case; throws DatasetError when missing
  // Adds a lookup field (see LookupDef). REQUIRES inactive. The key fields are resolved when read.
  Field& AddLookupField(const QString& name, FieldType type, int size, const LookupDef& def);

  // ---- state ----
  DatasetState state() const { return state_; }
  bool active() const { return state_ != DatasetState::Inactive; }
  bool editing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }
  bool modified() const { return modified_; }  // a field was set since Edit / Append
  virtual bool CanModify() const { return true; }

  void Open();     // no-op when open; throws when the storage cannot be opened (stays inactive)
  void Close();    // cancels a pending edit; no-op when closed
  void Refresh();  // posts a pending edit, re-reads the rows, keeps the current row if it exists
  void Append();   // Insert state with a blank row that Post adds at the end
  void Edit();     // Edit state on the current row; on an empty dataset: Append()
  void Post();     // writes the row being edited or inserted; no-op in Browse
  void Cancel();   // drops the pending edit or insert; no-op in Browse
  void Delete();   // removes the current row (in Insert state: Cancel)

  // ---- navigation (a pending edit is posted first, an unmodified one cancelled) ----
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof();  // true after Last, after Next on the last row, or when empty
  bool Bof();  // true after First / Open, after Prior on the first row, or when empty
  int RecordCount();  // rows in the current view (filter / master range applied)
  int RecNo();        // 1-based position of the current row; 0 when none or inserting
  void SetRecNo(int recNo);  // throws DatasetError outside 1..RecordCount()
  // Moves to the first row whose fields ("A; B") equal `values` exactly; false leaves the
  // current row unchanged. Values are converted to the fields' types (DatasetError when not).
  bool Locate(const QString& fields, const QVariantList& values);

  // ---- rows by position, the current row unchanged (for views and lookups) ----
  // REQUIRES 0 <= row < RecordCount(). ValueAt shows the pending edit of the current row;
  // StoredValueAt shows what is stored.
  QVariant ValueAt(int row, int field);
  QVariant StoredValueAt(int row, int field);
  QString DisplayTextAt(int row, int field);
  // `resultField` of the first row whose `keyFields` equal `values`; null when none.
  QVariant Lookup(const QString& keyFields, const QVariantList& values, const QString& resultField);

  // ---- views ----
  // Holds back display notifications (nesting); EnableControls sends one Reset when anything
  // happened meanwhile. Detail datasets linked to this one follow it only when enabled.
  void DisableControls() { ++controlsDisabled_; }
  void EnableControls();
  bool ControlsDisabled() const { return controlsDisabled_ > 0; }
  void AddObserver(DatasetObserver* observer);     // not owned; no-op when present
  void RemoveObserver(DatasetObserver* observer);  // safe during a notification
  // Ordering requested by a view; datasets that cannot sort ignore it.
  virtual bool CanSort() const { return false; }
  virtual void SortOn(const QStringList& fields, bool descending) {}
  // Changes whenever stored rows, their order or membership change (cache key for lookups).
  uint64_t generation() const { return generation_; }

  // ---- events ----
  Event OnNewRecord;
  Event BeforePost;
  Event AfterPost;
  Event BeforeDelete;
  Event AfterDelete;
  Event AfterScroll;

 protected:
  explicit Dataset(QString name);

  // ---- storage, supplied by subclasses. Positions are 0-based in the current view. ----
  virtual void DoOpen() = 0;     // rows available, the first one current; throws on failure
  virtual void DoClose() = 0;    // never throws
  virtual void DoRefresh() = 0;  // re-read; keep the current row when it still exists
  virtual int DoRowCount() = 0;
  virtual bool DoHasCurrent() = 0;
  virtual int DoCursor() = 0;  // position of the current row; -1 when none
  virtual void DoSetCursor(int pos) = 0;
  virtual QVariant DoRead(int pos, int store) = 0;    // canonical value of a data field
  virtual QVariant DoReadCurrent(int store) = 0;      // REQUIRES DoHasCurrent()
  // Writes a new row from the edit buffer (one canonical value per data field); the new row
  // becomes current. Must leave the storage unchanged when it throws.
  virtual void DoInsert(const std::vector<QVariant>& values) = 0;
  // Rewrites the current row; `changed` flags the data fields that were set.
  virtual void DoUpdate(const std::vector<QVariant>& values, const std::vector<char>& changed) = 0;
  virtual void DoDelete() = 0;  // removes the current row; the next (or new last) one becomes current
  // Fills a new row before OnNewRecord (detail datasets copy the master's key values).
  virtual void InitNewRow(std::vector<QVariant>& values) {}

  // ---- helpers for subclasses ----
  Field& AddDataField(const QString& name, FieldType type, int size);  // REQUIRES inactive
  void RemoveDataFields();                                               // REQUIRES inactive
  void PutLookupFieldsLast();  // after data fields were added anew behind existing lookups
  int DataFieldCount() const { return static_cast<int>(dataFields_.size()); }
  Field& DataField(int store) const { return *dataFields_[static_cast<size_t>(store)]; }
  // Rows, their order or membership changed outside Append/Post/Delete (filter, index, master
  // range, load, pack): new generation, flags recomputed, views reset.
  void RowsReplaced();
  static int StoreOf(const Field& field) { return field.store_; }  // -1 for a lookup field
  // A lookup field's value for the key values `keyValue(fieldIndex)` returns.
  QVariant LookupValue(const Field& field, const std::function<QVariant(int)>& keyValue);
  void CheckIdle(const char* operation) const;  // throws while a before-event runs
  void CheckActive(const char* operation) const;
  void CheckBrowseMode();                        // posts a modified row, cancels an unmodified one
  void BeginMove();                              // the checks every move makes first, then CheckBrowseMode
  void NotifyWillMove();
  void Notify(DataEvent event, int arg);

 private:
  friend class Field;
  // Marks a before-event as running, so that the dataset refuses re-entrant state changes.
  class EventScope {
   public:
    EventScope(Dataset* ds, const char* event) : ds_(ds), saved_(ds->runningEvent_) { ds->runningEvent_ = event; }
    ~EventScope() { ds_->runningEvent_ = saved_; }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

   private:
    Dataset* ds_;
    const char* saved_;
  };

  QVariant CurrentValue(const Field& field);
  void SetFieldValue(Field& field, const QVariant& value);
  bool Delivering() const { return controlsDisabled_ == 0 && !observers_.empty(); }
  void NotifyAtCursor(DataEvent event);
  void ForEachObserver(const std::function<void(DatasetObserver*)>& tell);
  void ScrolledTo();
  void CheckRow(int row);
  void FixFlags();
  void CheckModifiable(const char* operation) const;

  QString name_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<Field*> dataFields_;
  DatasetState state_ = DatasetState::Inactive;
  std::vector<QVariant> buffer_;
  std::vector<char> changed_;
  bool modified_ = false;
  bool bof_ = true, eof_ = true, flagsStale_ = false;
  bool quietFields_ = false;
  const char* runningEvent_ = nullptr;
  int controlsDisabled_ = 0;
  bool pendingReset_ = false;
  uint64_t generation_ = 0;
  std::vector<DatasetObserver*> observers_;
};

}  // namespace orv::data
