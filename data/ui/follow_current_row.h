#pragma once
// A table view that follows a dataset's current row, and a dataset that follows the view's.
#include "data/dataset_model.h"

class QAbstractItemView;
class QAbstractProxyModel;

namespace orv::data {

// Keeps `view`'s current row and `model`'s dataset current row in step, both ways. When the
// view shows `model` through `proxy` (a proxy whose source is `model`), rows are mapped through
// it, and moving to a row of the proxy's own (one that maps to no dataset row) leaves the
// dataset row: its pending edit is posted. All must outlive the connection (it ends with the
// view or the model).
void FollowCurrentRow(QAbstractItemView* view, DatasetModel* model, const QAbstractProxyModel* proxy = nullptr);

}  // namespace orv::data
