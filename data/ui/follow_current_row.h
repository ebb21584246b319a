#pragma once
// A table view that follows a dataset's current row, and a dataset that follows the view's.
#include "data/dataset_model.h"

class QAbstractItemView;

namespace orv::data {

// Keeps `view`'s current row and `model`'s dataset current row in step, both ways. Both must
// outlive the connection (it ends with either).
void FollowCurrentRow(QAbstractItemView* view, DatasetModel* model);

}  // namespace orv::data
