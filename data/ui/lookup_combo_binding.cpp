#include "data/ui/lookup_combo_binding.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "data/dataset.h"
#include "data/value_convert.h"

namespace orv::data {

LookupComboBinding::LookupComboBinding(QComboBox* combo, Dataset* dataset, const QString& fieldName, Dataset* list,
                                       const QString& listKeyField, const QString& listDisplayField)
    : FieldBinding(dataset, fieldName, combo),
      combo_(combo),
      list_(list),
      listKeyField_(listKeyField),
      listDisplayField_(listDisplayField) {
  if (list_ && list_ != dataset) list_->AddObserver(this);
  connect(combo, &QComboBox::activated, this, &LookupComboBinding::Activated);
  FillList();
}

LookupComboBinding::~LookupComboBinding() {
  if (list_ && list_ != dataset()) list_->RemoveObserver(this);
}

void LookupComboBinding::DatasetEvent(Dataset& ds, DataEvent event, int arg) {
  if (&ds == list_ && event != DataEvent::Scrolled && event != DataEvent::StateChanged && event != DataEvent::FieldChanged) {
    FillList();
    if (&ds != dataset()) return;
  }
  if (&ds == dataset()) FieldBinding::DatasetEvent(ds, event, arg);
}

void LookupComboBinding::DatasetDestroyed(Dataset& ds) {
  if (&ds == list_) {
    list_ = nullptr;
    FillList();
  }
  if (&ds == dataset()) FieldBinding::DatasetDestroyed(ds);
}

void LookupComboBinding::FillList() {
  if (!combo_) return;
  {
    const QSignalBlocker block(combo_);
    combo_->clear();
    try {
      if (list_ && list_->active()) {
        const int key = list_->FieldByName(listKeyField_).index();
        const int shown = list_->FieldByName(listDisplayField_).index();
        const int n = list_->RecordCount();
        for (int row = 0; row < n; ++row) combo_->addItem(list_->DisplayTextAt(row, shown), list_->StoredValueAt(row, key));
      }
    } catch (const std::exception& e) {
      emit errorOccurred(QString::fromUtf8(e.what()));
    }
  }
  Refresh();
}

void LookupComboBinding::Refresh() {
  if (!combo_) return;
  int chosen = -1;
  try {
    const Field* f = field();
    const QVariant value = f ? f->Value() : QVariant();
    if (value.isValid() && list_ && list_->active()) {
      const Field& key = list_->FieldByName(listKeyField_);
      const QVariant wanted = ToFieldValue(value, key.type(), 0, key.name());
      for (int i = 0; i < combo_->count() && chosen < 0; ++i)
        if (SameValue(combo_->itemData(i), wanted, key.type())) chosen = i;
    }
  } catch (const std::exception& e) {
    emit errorOccurred(QString::fromUtf8(e.what()));
  }
  const QSignalBlocker block(combo_);
  combo_->setCurrentIndex(chosen);
  combo_->setEnabled(Writable());
}

void LookupComboBinding::Activated(int index) {
  if (!combo_ || index < 0) return;
  if (!BeginEdit() || !Store(combo_->itemData(index))) Refresh();
}

}  // namespace orv::data
