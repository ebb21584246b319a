#pragma once
// TfrmSalesVals: the editor of the sales-value bands (SVALS.DBF), a modeless window with one
// editable column VAL. Showing it creates and seeds the table when needed; closing it posts a
// value being typed and closes the table.
#include <QWidget>

#include <QTableView>

namespace orv::store {
class TdmZR;
}
namespace orv::data {
class DatasetModel;
}

namespace orv::framework {
class UserPrompts;
}

namespace orv::reports {

// The band grid: a table view that can hand a value still being typed to its model.
class BandGrid : public QTableView {
 public:
  using QTableView::QTableView;
  // Commits and closes the open cell editor, if any.
  void CommitEditing();
};

class TfrmSalesVals : public QWidget {
  Q_OBJECT

 public:
  // `dm` and `prompts` must outlive the window. A top-level window, client area 259 x 326.
  TfrmSalesVals(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);
  ~TfrmSalesVals() override;

  BandGrid* RzDBGrid1;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  store::TdmZR& dm_;
  framework::UserPrompts& prompts_;
  data::DatasetModel* dsSVals_;
};

}  // namespace orv::reports
