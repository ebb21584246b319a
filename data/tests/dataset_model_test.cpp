// The table model over a dataset: what it signals (nothing per row while controls are
// disabled), what it shows, sorting through the dataset and current-row following. A
// QAbstractItemModelTester watches every test for broken model contracts.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTableView>

#include "data/dataset_model.h"
#include "data/ui/follow_current_row.h"
#include "data/mem_dataset.h"
#include "testsupport/model_watch.h"

namespace orv::data {
namespace {

class DatasetModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_.AddField("CoID", FieldType::Int32);
    ds_.AddField("BranchID", FieldType::Int32);
    ds_.AddField("Total", FieldType::Float).SetDisplayFormat("#,##0.00");
    ds_.AddField("Hidden", FieldType::String, 5).SetVisible(false);
    ds_.FieldByName("BranchID").SetDisplayLabel("Branch");
    ds_.CreateDataSet();
    ds_.SetIndexFieldNames("CoID; BranchID");
    models_.Watch(&model_);
  }
  void TearDown() override { EXPECT_TRUE(models_.reports().isEmpty()) << models_.reports().join("\n").toStdString(); }
  void Add(int co, int branch, double total) {
    ds_.Append();
    ds_.FieldByName("CoID").SetAsInteger(co);
    ds_.FieldByName("BranchID").SetAsInteger(branch);
    ds_.FieldByName("Total").SetAsFloat(total);
    ds_.Post();
  }
  QString Cell(int row, int column) { return model_.data(model_.index(row, column)).toString(); }

  MemDataset ds_{"tblData"};
  DatasetModel model_{&ds_};
  testsupport::ModelContractWatch models_;
};

TEST_F(DatasetModelTest, BulkAppendsUnderDisableControlsGiveOneReset) {
  QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
  QSignalSpy layout(&model_, &QAbstractItemModel::layoutChanged);
  QSignalSpy current(&model_, &DatasetModel::currentRowChanged);

  ds_.DisableControls();
  ds_.DisableControls();  // nested, as a module inside a run does
  for (int i = 0; i < 1000; ++i) Add(i % 7, 1000 - i, i);
  ds_.EnableControls();
  EXPECT_EQ(resets.count() + inserted.count() + changed.count() + layout.count() + current.count(), 0);
  EXPECT_EQ(model_.rowCount(), 0);  // the views were told nothing yet
  ds_.EnableControls();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserted.count() + changed.count() + layout.count(), 0);
  EXPECT_EQ(model_.rowCount(), 1000);
  EXPECT_EQ(Cell(0, 0), "0");  // CoID 0, the lowest BranchID of company 0
  EXPECT_EQ(Cell(0, 1), "6");
  ds_.DisableControls();
  ds_.EnableControls();  // nothing happened: no reset
  EXPECT_EQ(resets.count(), 1);
}

TEST_F(DatasetModelTest, SingleChangesGiveFineSignals) {
  Add(1, 10, 1);
  Add(3, 30, 3);
  QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model_, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
  Add(2, 20, 1234.5);  // lands between the two in index order
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
  EXPECT_EQ(Cell(1, 2), "1,234.50");
  ds_.Edit();
  ds_.FieldByName("Total").SetAsFloat(5);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(Cell(1, 2), "5.00");  // the pending edit shows
  ds_.Post();
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 1);
  ds_.Delete();
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(model_.rowCount(), 2);
}

TEST_F(DatasetModelTest, ColumnsHeadersAndEditing) {
  Add(1, 10, 2);
  EXPECT_EQ(model_.columnCount(), 3);  // Hidden is not shown
  EXPECT_EQ(model_.headerData(1, Qt::Horizontal).toString(), "Branch");
  EXPECT_EQ(model_.data(model_.index(0, 2), Qt::EditRole), QVariant(2.0));
  EXPECT_TRUE(model_.flags(model_.index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model_.setData(model_.index(0, 2), "7.25"));
  EXPECT_EQ(ds_.state(), DatasetState::Edit);
  QSignalSpy errors(&model_, &DatasetModel::errorOccurred);
  EXPECT_FALSE(model_.setData(model_.index(0, 2), "seven"));
  EXPECT_EQ(errors.count(), 1);
  ds_.Post();
  EXPECT_EQ(Cell(0, 2), "7.25");
}

TEST_F(DatasetModelTest, SortingGoesThroughTheDataset) {
  for (double t : {5.0, 1.0, 9.0, 1.0}) Add(1, static_cast<int>(t * 10) + static_cast<int>(ds_.RecordCount()), t);
  QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
  model_.sort(2, Qt::DescendingOrder);
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(ds_.indexFieldNames(), "Total");
  QStringList totals;
  for (int r = 0; r < model_.rowCount(); ++r) totals << Cell(r, 2);
  EXPECT_EQ(totals, QStringList({"9.00", "5.00", "1.00", "1.00"}));
  EXPECT_EQ(Cell(2, 1), "11");  // equal totals keep append order
  EXPECT_EQ(Cell(3, 1), "13");
}

TEST_F(DatasetModelTest, ViewAndDatasetShareTheCurrentRow) {
  for (int i = 0; i < 6; ++i) Add(1, i, i);
  QTableView view;
  view.setModel(&model_);
  FollowCurrentRow(&view, &model_);
  ds_.SetRecNo(5);
  EXPECT_EQ(view.currentIndex().row(), 4);
  view.setCurrentIndex(model_.index(2, 1));
  EXPECT_EQ(ds_.RecNo(), 3);
  EXPECT_EQ(view.currentIndex().column(), 1);
  ds_.Next();
  EXPECT_EQ(view.currentIndex().row(), 3);
  EXPECT_EQ(view.currentIndex().column(), 1);
  // A row the dataset cannot leave (its post is refused) pulls the view back.
  ds_.BeforePost = [](Dataset&) { throw std::runtime_error("Must Enter Agent Name"); };
  ds_.Edit();
  ds_.FieldByName("Total").SetAsFloat(1);
  QSignalSpy errors(&model_, &DatasetModel::errorOccurred);
  view.setCurrentIndex(model_.index(0, 1));
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(ds_.RecNo(), 4);
  EXPECT_EQ(view.currentIndex().row(), 3);
}

// The view moves its current row away from a row being removed before the removal ends; the
// dataset has already dropped the row by then, so the old numbering must not reach it.
TEST_F(DatasetModelTest, DeletingTheFocusedRowKeepsViewAndDatasetTogether) {
  struct Case {
    int rows, focused;
  } cases[] = {{3, 0}, {3, 1}, {3, 2}, {2, 0}, {2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows, row " << c.focused << " focused");
    ds_.EmptyDataSet();
    for (int i = 0; i < c.rows; ++i) Add(1, i, i);
    QTableView view;
    view.setModel(&model_);
    FollowCurrentRow(&view, &model_);
    view.setCurrentIndex(model_.index(c.focused, 0));
    QSignalSpy errors(&model_, &DatasetModel::errorOccurred);
    ds_.Delete();
    EXPECT_EQ(errors.count(), 0) << (errors.isEmpty() ? std::string() : errors[0][0].toString().toStdString());
    ASSERT_EQ(ds_.RecordCount(), c.rows - 1);
    EXPECT_EQ(view.currentIndex().row(), ds_.RecNo() - 1);
    // The neighbour the view moved to: the row above, or below when the first row went.
    EXPECT_EQ(ds_.FieldByName("BranchID").AsInteger(), c.focused > 0 ? c.focused - 1 : 1);
  }
}

// A last, new row: setting a cell there appends a row, which the new row shows until it is
// posted (it then stands among the rows, in the dataset's order) or dropped.
TEST_F(DatasetModelTest, TheNewRowTakesARowBeingAppended) {
  Add(1, 1, 10);
  Add(3, 1, 30);
  model_.SetAppendRow(true);
  QTableView view;
  view.setModel(&model_);
  FollowCurrentRow(&view, &model_);
  QSignalSpy errors(&model_, &DatasetModel::errorOccurred);
  ASSERT_EQ(model_.rowCount(), 3);
  EXPECT_TRUE(model_.isAppendRow(2));
  view.setCurrentIndex(model_.index(2, 0));
  EXPECT_EQ(ds_.state(), DatasetState::Browse);  // moving there appends nothing
  EXPECT_EQ(Cell(2, 0), QString());

  ASSERT_TRUE(model_.setData(model_.index(2, 0), 2));
  ASSERT_TRUE(model_.setData(model_.index(2, 1), 7));
  EXPECT_EQ(ds_.state(), DatasetState::Insert);
  EXPECT_EQ(model_.rowCount(), 3);
  EXPECT_EQ(Cell(2, 0) + "/" + Cell(2, 1), QStringLiteral("2/7"));
  EXPECT_EQ(model_.currentRow(), 2);
  view.setCurrentIndex(model_.index(0, 0));  // leaving the row posts it
  EXPECT_EQ(ds_.state(), DatasetState::Browse);
  ASSERT_EQ(model_.rowCount(), 4);
  EXPECT_EQ(Cell(1, 0) + "/" + Cell(1, 1), QStringLiteral("2/7"));
  EXPECT_EQ(Cell(3, 0), QString());

  // A refused post keeps the row being appended, and the view on the new row.
  ds_.BeforePost = [](Dataset& d) {
    if (d.FieldByName("CoID").AsInteger() == 99) throw std::runtime_error("no company 99");
  };
  ASSERT_TRUE(model_.setData(model_.index(3, 0), 99));
  view.setCurrentIndex(model_.index(3, 0));
  view.setCurrentIndex(model_.index(0, 0));
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors[0][0].toString(), QStringLiteral("no company 99"));
  EXPECT_EQ(ds_.state(), DatasetState::Insert);
  EXPECT_EQ(view.currentIndex().row(), 3);
  EXPECT_EQ(Cell(3, 0), QStringLiteral("99"));
  ds_.Cancel();
  EXPECT_EQ(Cell(3, 0), QString());
  EXPECT_EQ(ds_.RecordCount(), 3);
  model_.SetAppendRow(false);
  EXPECT_EQ(model_.rowCount(), 3);
  EXPECT_EQ(errors.count(), 1);
}

TEST_F(DatasetModelTest, DatasetGoneOrClosed) {
  Add(1, 1, 1);
  auto other = std::make_unique<MemDataset>("short-lived");
  other->AddField("X", FieldType::Int32);
  other->CreateDataSet();
  DatasetModel model(other.get());
  models_.Watch(&model);
  EXPECT_EQ(model.columnCount(), 1);
  other.reset();
  EXPECT_EQ(model.dataset(), nullptr);
  EXPECT_EQ(model.rowCount() + model.columnCount(), 0);
  ds_.Close();
  EXPECT_EQ(model_.rowCount(), 0);
}

}  // namespace
}  // namespace orv::data
