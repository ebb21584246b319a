#pragma once
// A record navigator over a dataset: first, prior, next, last, insert, delete, edit, post, cancel
// and refresh, each a tool button enabled only when the dataset can do it. Delete asks no
// question. A failing operation is shown in the error box of `events` and leaves the dataset as
// the failure left it (a refused post stays in edit mode).
#include <QWidget>

#include "data/observer.h"

class QToolButton;

namespace orv::data {
class Dataset;
}

namespace orv::framework {
class TOVApplicationEvents;
}

namespace orv::admin {

class RecordNavigator : public QWidget, public data::DatasetObserver {
 public:
  enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

  // `dataset` and `events` must outlive the navigator (it detaches when the dataset goes first).
  RecordNavigator(data::Dataset& dataset, framework::TOVApplicationEvents& events, QWidget* parent = nullptr);
  ~RecordNavigator() override;

  QToolButton* button(Button which) const { return buttons_[which]; }
  // Recomputes which buttons are enabled (also done on every notification of the dataset).
  void RefreshButtons();

  void DatasetEvent(data::Dataset& dataset, data::DataEvent event, int arg) override;
  void DatasetDestroyed(data::Dataset& dataset) override;

 private:
  void Run(Button which);

  data::Dataset* dataset_;
  QToolButton* buttons_[ButtonCount] = {};
};

}  // namespace orv::admin
