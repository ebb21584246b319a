#include "data/ui/follow_current_row.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace orv::data {

void FollowCurrentRow(QAbstractItemView* view, DatasetModel* model) {
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                   [model](const QModelIndex& current) {
                     if (current.isValid()) model->setCurrentRow(current.row());
                   });
  QObject::connect(model, &DatasetModel::currentRowChanged, view, [view, model](int row) {
    const QModelIndex now = view->currentIndex();
    if (row < 0 || (now.isValid() && now.row() == row)) return;
    view->setCurrentIndex(model->index(row, now.isValid() ? now.column() : 0));
  });
}

}  // namespace orv::data
