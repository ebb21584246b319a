#pragma once
// A QListWidget of tick items bound to a numeric field that holds one bit per item: item i is
// ticked exactly when bit i of the current row's value is set, and ticking or unticking an
// item while the row is being edited stores the sum of the ticked items' bits (a permission
// level's ACCESS_R and its report list).
#include <QPointer>
#include <cstdint>

#include "data/field_binding.h"

class QListWidget;
class QListWidgetItem;

namespace orv::admin {

class MaskListBinding : public data::FieldBinding {
  Q_OBJECT

 public:
  // The binding is a child of `list` and ends with it; `dataset` is not owned. The list's items
  // are the bits 0, 1, 2, ... in order (at most 63).
  MaskListBinding(QListWidget* list, data::Dataset* dataset, const QString& fieldName);

  // The sum of the bits of the ticked items.
  int64_t TickedMask() const;

 protected:
  void Refresh() override;

 private:
  void ItemChanged(QListWidgetItem* item);

  QPointer<QListWidget> list_;
  int64_t shownMask_ = 0;  // the ticks as last shown or stored
};

}  // namespace orv::admin
