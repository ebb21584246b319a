#include "data/dataset.h"

#include <algorithm>

#include "data/error.h"
#include "data/lookup_link.h"

namespace orv::data {

Dataset::Dataset(QString name) : name_(std::move(name)) {}

Dataset::~Dataset() {
  ForEachObserver([this](DatasetObserver* o) { o->DatasetDestroyed(*this); });
  observers_.clear();
}

void Dataset::CheckIdle(const char* operation) const {
  if (runningEvent_)
    throw DatasetError(QStringLiteral("Cannot %1 dataset '%2' while its %3 event runs")
                           .arg(QLatin1String(operation), name_, QLatin1String(runningEvent_)));
}

void Dataset::CheckActive(const char* operation) const {
  if (state_ == DatasetState::Inactive)
    throw DatasetError(QStringLiteral("Cannot %1: dataset '%2' is closed").arg(QLatin1String(operation), name_));
}

void Dataset::CheckModifiable(const char* operation) const {
  if (!CanModify())
    throw DatasetError(QStringLiteral("Cannot %1: dataset '%2' is read-only").arg(QLatin1String(operation), name_));
}

void Dataset::CheckBrowseMode() {
  if (!editing()) return;
  if (modified_) Post();
  else Cancel();
}

void Dataset::Open() {
  CheckIdle("open");
  if (active()) return;
  DoOpen();
  state_ = DatasetState::Browse;
  modified_ = false;
  ++generation_;
  flagsStale_ = true;
  Notify(DataEvent::Reset, 0);
}

void Dataset::Close() {
  CheckIdle("close");
  if (!active()) return;
  NotifyWillMove();
  state_ = DatasetState::Inactive;
  modified_ = false;
  DoClose();
  ++generation_;
  bof_ = eof_ = true;
  flagsStale_ = false;
  Notify(DataEvent::Reset, 0);
}

void Dataset::Refresh() {
  CheckActive("refresh");
  CheckIdle("refresh");
  CheckBrowseMode();
  NotifyWillMove();
  DoRefresh();
  RowsReplaced();
}

void Dataset::RowsReplaced() {
  ++generation_;
  flagsStale_ = true;
  Notify(DataEvent::Reset, 0);
}

void Dataset::Append() {
  CheckActive("append");
  CheckIdle("append");
  CheckModifiable("append");
  CheckBrowseMode();
  NotifyWillMove();
  const size_t n = dataFields_.size();
  buffer_.assign(n, QVariant());
  changed_.assign(n, 0);
  state_ = DatasetState::Insert;
  try {
    InitNewRow(buffer_);
    if (OnNewRecord) {
      EventScope scope(this, "OnNewRecord");
      quietFields_ = true;
      OnNewRecord(*this);
    }
  } catch (...) {
    quietFields_ = false;
    state_ = DatasetState::Browse;
    modified_ = false;
    throw;
  }
  quietFields_ = false;
  modified_ = false;
  bof_ = eof_ = false;
  flagsStale_ = false;
  Notify(DataEvent::StateChanged, 0);
  if (AfterScroll) AfterScroll(*this);
}

void Dataset::Edit() {
  CheckActive("edit");
  CheckIdle("edit");
  if (editing()) return;
  CheckModifiable("edit");
  if (!DoHasCurrent()) {
    Append();
    return;
  }
  const size_t n = dataFields_.size();
  buffer_.resize(n);
  for (size_t i = 0; i < n; ++i) buffer_[i] = DoReadCurrent(static_cast<int>(i));
  changed_.assign(n, 0);
  state_ = DatasetState::Edit;
  modified_ = false;
  Notify(DataEvent::StateChanged, 0);
}

void Dataset::Post() {
  CheckActive("post");
  CheckIdle("post");
  if (!editing()) return;
  if (!observers_.empty()) ForEachObserver([this](DatasetObserver* o) { o->FlushEdits(*this); });
  if (BeforePost) {
    EventScope scope(this, "BeforePost");
    BeforePost(*this);
  }
  const bool inserting = state_ == DatasetState::Insert;
  // Only when someone listens is the new row's position worth resolving.
  const int countBefore = inserting && Delivering() ? DoRowCount() : -1;
  if (inserting) DoInsert(buffer_);
  else DoUpdate(buffer_, changed_);
  state_ = DatasetState::Browse;
  modified_ = false;
  ++generation_;
  bof_ = eof_ = false;
  flagsStale_ = false;
  if (inserting) {
    if (countBefore < 0) Notify(DataEvent::RowInserted, -1);
    else if (DoRowCount() == countBefore + 1) Notify(DataEvent::RowInserted, DoCursor());
    else Notify(DataEvent::Reset, 0);  // the new row falls outside the view (filter, master range)
  } else {
    NotifyAtCursor(DataEvent::RowChanged);
  }
  Notify(DataEvent::StateChanged, 0);
  if (AfterPost) AfterPost(*this);
}

void Dataset::Cancel() {
  CheckActive("cancel");
  CheckIdle("cancel");
  if (!editing()) return;
  const bool wasEdit = state_ == DatasetState::Edit;
  state_ = DatasetState::Browse;
  modified_ = false;
  if (!wasEdit) flagsStale_ = true;
  Notify(DataEvent::StateChanged, 0);
  if (wasEdit) NotifyAtCursor(DataEvent::RowChanged);
}

void Dataset::Delete() {
  CheckActive("delete");
  CheckIdle("delete");
  if (state_ == DatasetState::Insert) {
    Cancel();
    return;
  }
  CheckModifiable("delete");
  if (!DoHasCurrent()) throw DatasetError(QStringLiteral("Cannot delete from empty dataset '%1'").arg(name_));
  NotifyWillMove();
  if (BeforeDelete) {
    EventScope scope(this, "BeforeDelete");
    BeforeDelete(*this);
  }
  const bool wasEdit = state_ == DatasetState::Edit;
  const int pos = Delivering() ? DoCursor() : -1;
  DoDelete();
  state_ = DatasetState::Browse;
  modified_ = false;
  ++generation_;
  flagsStale_ = true;
  Notify(DataEvent::RowDeleted, pos);
  NotifyAtCursor(DataEvent::Scrolled);
  if (wasEdit) Notify(DataEvent::StateChanged, 0);
  if (AfterScroll) AfterScroll(*this);
  if (AfterDelete) {
    // A copy: the handler may close, pack, reopen or even destroy this dataset, and with it
    // the member it was called through. Nothing of *this is touched after it returns.
    Event handler = AfterDelete;
    handler(*this);
  }
}

}  // namespace orv::data
