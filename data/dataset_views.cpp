// Observers of a dataset and the holding back of their notifications.
#include <algorithm>

#include "data/dataset.h"

namespace orv::data {

void Dataset::AddObserver(DatasetObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Dataset::RemoveObserver(DatasetObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Dataset::EnableControls() {
  if (controlsDisabled_ == 0) return;
  if (--controlsDisabled_ == 0 && pendingReset_) {
    pendingReset_ = false;
    Notify(DataEvent::Reset, 0);
  }
}

void Dataset::ForEachObserver(const std::function<void(DatasetObserver*)>& tell) {
  // A snapshot, since an observer may detach itself or another one while being told; on the
  // stack, since this runs for every appended row.
  constexpr size_t kInline = 16;
  DatasetObserver* inlineCopy[kInline];
  std::vector<DatasetObserver*> heapCopy;
  DatasetObserver** copy = inlineCopy;
  const size_t n = observers_.size();
  if (n > kInline) {
    heapCopy = observers_;
    copy = heapCopy.data();
  } else {
    std::copy(observers_.begin(), observers_.end(), inlineCopy);
  }
  for (size_t i = 0; i < n; ++i) {
    if (std::find(observers_.begin(), observers_.end(), copy[i]) != observers_.end()) tell(copy[i]);
  }
}

void Dataset::Notify(DataEvent event, int arg) {
  if (observers_.empty()) return;
  if (controlsDisabled_ > 0) {
    pendingReset_ = true;
    return;
  }
  ForEachObserver([&](DatasetObserver* o) { o->DatasetEvent(*this, event, arg); });
}

void Dataset::NotifyAtCursor(DataEvent event) {
  if (observers_.empty()) return;
  if (controlsDisabled_ > 0) {
    pendingReset_ = true;
    return;
  }
  Notify(event, active() ? DoCursor() : -1);
}

void Dataset::NotifyWillMove() {
  if (observers_.empty()) return;
  ForEachObserver([&](DatasetObserver* o) { o->DatasetWillMove(*this); });
}

}  // namespace orv::data
