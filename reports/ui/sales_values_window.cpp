#include "reports/ui/sales_values_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "data/dataset_model.h"
#include "data/field.h"
#include "data/ui/follow_current_row.h"
#include "framework/user_prompts.h"
#include "reports/filters/sales_value_bands.h"
#include "store/dm_zr.h"

namespace orv::reports {

namespace {
// The title of the editor's message boxes, as the filter window's.
const QString kMessageTitle = QStringLiteral("Orvenstar Reports");
}  // namespace

void BandGrid::CommitEditing() {
  // Moving "to the current cell" commits the editor of the cell left, as any move does.
  if (state() == EditingState) currentChanged(currentIndex(), currentIndex());
}

TfrmSalesVals::TfrmSalesVals(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), RzDBGrid1(new BandGrid(this)), dm_(dm), prompts_(prompts), dsSVals_(nullptr) {
  setWindowTitle(QStringLiteral("Sales Values"));
  resize(259, 326);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RzDBGrid1);
  RzDBGrid1->verticalHeader()->hide();
  RzDBGrid1->horizontalHeader()->setStretchLastSection(true);
}

TfrmSalesVals::~TfrmSalesVals() {
  // The model must let go of the data module's handle before the window ends.
  RzDBGrid1->setModel(nullptr);
  delete dsSVals_;
  if (dm_.tblSVals.active()) dm_.tblSVals.Close();
}

void TfrmSalesVals::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  try {
    OpenSalesValueBands(dm_);
    if (!dsSVals_) {
      dsSVals_ = new data::DatasetModel(&dm_.tblSVals);
      RzDBGrid1->setModel(dsSVals_);
      data::FollowCurrentRow(RzDBGrid1, dsSVals_);
      connect(dsSVals_, &data::DatasetModel::errorOccurred, this,
              [this](const QString& message) { prompts_.ShowError(this, kMessageTitle, message); });
    }
    // The limits alone are shown; their IDs stay as the table was seeded.
    for (int column = 0; column < dsSVals_->columnCount(); ++column) {
      const int field = dsSVals_->fieldIndex(column);
      RzDBGrid1->setColumnHidden(
          column, field < 0 || dm_.tblSVals.field(field).name().compare(QLatin1String("VAL"), Qt::CaseInsensitive) != 0);
    }
  } catch (const std::exception& e) {
    prompts_.ShowError(this, kMessageTitle,
                       QStringLiteral("The sales value bands cannot be opened: %1").arg(QString::fromUtf8(e.what())));
  }
}

void TfrmSalesVals::closeEvent(QCloseEvent* event) {
  try {
    // A value still in the cell editor goes into the row before the row is posted.
    RzDBGrid1->CommitEditing();
    if (dm_.tblSVals.state() == data::DatasetState::Edit) dm_.tblSVals.Post();
  } catch (const std::exception& e) {
    prompts_.ShowError(this, kMessageTitle, QString::fromUtf8(e.what()));
  }
  dm_.tblSVals.Close();
  QWidget::closeEvent(event);
}

}  // namespace orv::reports
