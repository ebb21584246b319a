#include "data/master_link.h"

#include "data/dataset.h"
#include "data/error.h"
#include "data/mem_dataset.h"
#include "data/value_convert.h"

namespace orv::data {

MasterLink::MasterLink(MemDataset* detail, Dataset* master, QStringList masterFields, QStringList detailFields)
    : detail_(detail), master_(master), masterFields_(std::move(masterFields)), detailFields_(std::move(detailFields)) {
  master_->AddObserver(this);
}

MasterLink::~MasterLink() {
  if (master_) master_->RemoveObserver(this);
}

void MasterLink::Resolve() const {
  if (resolved_ && resolvedFor_ == master_->generation()) return;
  masterKey_.clear();
  detailKey_.clear();
  for (int i = 0; i < masterFields_.size(); ++i) {
    masterKey_.push_back(&master_->FieldByName(masterFields_[i]));
    detailKey_.push_back(&detail_->FieldByName(detailFields_[i]));
  }
  resolvedFor_ = master_->generation();
  resolved_ = true;
}

bool MasterLink::CurrentKey(QVariantList* key) const {
  key->clear();
  if (!master_ || !master_->active()) return false;
  Resolve();
  for (size_t i = 0; i < masterKey_.size(); ++i) {
    const Field& detailField = *detailKey_[i];
    QVariant v;
    try {
      v = ToFieldValue(masterKey_[i]->Value(), detailField.type(), 0, detailField.name());
    } catch (const DatasetError&) {
      return false;  // a master value the detail field cannot hold matches no detail row
    }
    if (!v.isValid()) return false;
    key->push_back(v);
  }
  return true;
}

void MasterLink::DatasetEvent(Dataset&, DataEvent, int) {
  // Cheap when the master's key did not change (a repaint, an edit of another field).
  detail_->MasterChanged();
}

void MasterLink::DatasetWillMove(Dataset&) {
  if (detail_->editing()) {
    if (detail_->modified()) detail_->Post();
    else detail_->Cancel();
  }
}

void MasterLink::DatasetDestroyed(Dataset&) {
  master_ = nullptr;
  detail_->MasterChanged();
}

}  // namespace orv::data
