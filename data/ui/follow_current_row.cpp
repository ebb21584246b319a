#include "data/ui/follow_current_row.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>

namespace orv::data {

void FollowCurrentRow(QAbstractItemView* view, DatasetModel* model, const QAbstractProxyModel* proxy) {
  // The model row a view index shows (-1: a row of the proxy's own), and back.
  const auto toModel = [proxy](const QModelIndex& shown) { return proxy ? proxy->mapToSource(shown).row() : shown.row(); };
  const auto toView = [proxy, model](int row, int column) {
    const QModelIndex at = model->index(row, column);
    return proxy ? proxy->mapFromSource(at) : at;
  };
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                   [model, toModel](const QModelIndex& current) {
                     if (!current.isValid()) return;
                     const int row = toModel(current);
                     if (row >= 0) model->setCurrentRow(row);
                     else model->leaveRow();
                   });
  QObject::connect(model, &DatasetModel::currentRowChanged, view, [view, toModel, toView](int row) {
    const QModelIndex now = view->currentIndex();
    if (row < 0 || (now.isValid() && toModel(now) == row)) return;
    view->setCurrentIndex(toView(row, now.isValid() ? now.column() : 0));
  });
}

}  // namespace orv::data
