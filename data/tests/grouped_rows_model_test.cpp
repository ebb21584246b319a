// The grouped grid model over a dataset's table model: a table of changes to the rows, each
// followed by the tree it must show, the same tree a model built afresh over the rows shows,
// and round trips between its rows and the source's. QAbstractItemModelTester watches both
// models throughout.
#include <gtest/gtest.h>

#include <functional>

#include "data/dataset_model.h"
#include "data/grouped_rows_model.h"
#include "data/mem_dataset.h"
#include "testsupport/model_watch.h"

namespace orv::data {
namespace {

// "A[1,2] B[4] | 3": each group row with the Id of each row under it, then the rows of no group.
std::string Render(const GroupedRowsModel& m) {
  QStringList groups, loose;
  for (int g = 0; g < m.rowCount(); ++g) {
    const QModelIndex top = m.index(g, 1);
    if (!m.isGroup(top)) {
      loose << top.data().toString();
      continue;
    }
    QStringList ids;
    const QModelIndex group = top.siblingAtColumn(0);
    for (int r = 0; r < m.rowCount(group); ++r) ids << m.index(r, 1, group).data().toString();
    groups << QStringLiteral("%1[%2]").arg(group.data().toString(), ids.join(QLatin1Char(',')));
  }
  return (groups.join(QLatin1Char(' ')) + QStringLiteral(" | ") + loose.join(QLatin1Char(','))).toStdString();
}

struct Step {
  const char* what;
  std::function<void(MemDataset&)> change;
  std::string shown;
};

class GroupedRowsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_.AddField("Grp", FieldType::String, 5);
    ds_.AddField("Id", FieldType::Int32);
    ds_.CreateDataSet();
    for (const auto& [grp, id] : std::vector<std::pair<QString, int>>{{"B", 1}, {"A", 2}, {"-", 3}, {"B", 4}}) Add(ds_, grp, id);
    models_.Watch(&table_);
    models_.Watch(&grouped_);
  }
  void TearDown() override { EXPECT_TRUE(models_.reports().isEmpty()) << models_.reports().join("\n").toStdString(); }

  static void Add(MemDataset& ds, const QString& grp, int id) {
    ds.Append();
    ds.FieldByName("Grp").SetAsString(grp);
    ds.FieldByName("Id").SetAsInteger(id);
    ds.Post();
  }
  static void SetGroup(MemDataset& ds, int id, const QString& grp) {
    ASSERT_TRUE(ds.Locate("Id", {id}));
    ds.Edit();
    ds.FieldByName("Grp").SetAsString(grp);
    ds.Post();
  }
  static void Remove(MemDataset& ds, int id) {
    ASSERT_TRUE(ds.Locate("Id", {id}));
    ds.Delete();
  }

  MemDataset ds_{"tblRows"};
  DatasetModel table_{&ds_};
  // "-" stands for a row of no group.
  GroupedRowsModel::GroupOf groupOf_ = [this](int row) -> std::optional<QString> {
    const QString grp = ds_.DisplayTextAt(row, 0);
    if (grp == QLatin1String("-")) return std::nullopt;
    return grp;
  };
  GroupedRowsModel grouped_{&table_, groupOf_};
  testsupport::ModelContractWatch models_;
};

TEST_F(GroupedRowsModelTest, FollowsEachChangeOfTheRowsAsAModelBuiltAfreshWould) {
  const std::vector<Step> steps = {
      {"as opened", [](MemDataset&) {}, "A[2] B[1,4] | 3"},
      {"a row appended to a group", [](MemDataset& ds) { Add(ds, "A", 5); }, "A[2,5] B[1,4] | 3"},
      {"a new group, sorted first", [](MemDataset& ds) { Add(ds, "", 6); }, "[6] A[2,5] B[1,4] | 3"},
      {"a row of no group", [](MemDataset& ds) { Add(ds, "-", 7); }, "[6] A[2,5] B[1,4] | 3,7"},
      {"a row moved to another group keeps the source order there", [](MemDataset& ds) { SetGroup(ds, 1, "A"); },
       "[6] A[1,2,5] B[4] | 3,7"},
      {"the last row of a group moved away takes the group along", [](MemDataset& ds) { SetGroup(ds, 4, "C"); },
       "[6] A[1,2,5] C[4] | 3,7"},
      {"a row leaving its group for none", [](MemDataset& ds) { SetGroup(ds, 6, "-"); }, "A[1,2,5] C[4] | 3,6,7"},
      {"a row of no group joining one", [](MemDataset& ds) { SetGroup(ds, 3, "C"); }, "A[1,2,5] C[3,4] | 6,7"},
      {"a row deleted in the middle", [](MemDataset& ds) { Remove(ds, 2); }, "A[1,5] C[3,4] | 6,7"},
      {"the only row of a group deleted", [](MemDataset& ds) { Remove(ds, 1); Remove(ds, 5); }, "C[3,4] | 6,7"},
      {"a row of no group deleted", [](MemDataset& ds) { Remove(ds, 6); }, "C[3,4] | 7"},
      {"names sorted as a reader sorts them, case aside",
       [](MemDataset& ds) {
         ds.DisableControls();
         Add(ds, "b", 8);
         Add(ds, "a", 9);
         Add(ds, "A", 10);
         ds.EnableControls();
       },
       "A[10] a[9] b[8] C[3,4] | 7"},
      {"an edit dropped changes nothing",
       [](MemDataset& ds) {
         ASSERT_TRUE(ds.Locate("Id", {3}));
         ds.Edit();
         ds.FieldByName("Grp").SetAsString("Z");
         ds.Cancel();
       },
       "A[10] a[9] b[8] C[3,4] | 7"},
      {"everything deleted",
       [](MemDataset& ds) {
         while (ds.RecordCount() > 0) ds.Delete();
       },
       " | "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(ds_);
    EXPECT_EQ(Render(grouped_), s.shown);
    const GroupedRowsModel fresh(&table_, groupOf_);
    EXPECT_EQ(Render(fresh), Render(grouped_));
    // Every source row is shown once, and maps back to itself.
    int shown = 0;
    for (int r = 0; r < table_.rowCount(); ++r) {
      const QModelIndex at = grouped_.mapFromSource(table_.index(r, 1));
      ASSERT_TRUE(at.isValid()) << "source row " << r;
      EXPECT_FALSE(grouped_.isGroup(at));
      EXPECT_EQ(grouped_.mapToSource(at), table_.index(r, 1));
      ++shown;
    }
    int rows = 0;
    for (int g = 0; g < grouped_.rowCount(); ++g) {
      const QModelIndex top = grouped_.index(g, 0);
      rows += grouped_.isGroup(top) ? grouped_.rowCount(top) : 1;
      if (grouped_.isGroup(top)) EXPECT_FALSE(grouped_.mapToSource(top).isValid());
    }
    EXPECT_EQ(rows, shown);
  }
}

TEST_F(GroupedRowsModelTest, CellsOfRowsAreTheSourcesAndGroupRowsCannotBeEdited) {
  const QModelIndex groupA = grouped_.index(0, 0);
  ASSERT_TRUE(grouped_.isGroup(groupA));
  EXPECT_FALSE(grouped_.flags(groupA) & Qt::ItemIsEditable);
  EXPECT_FALSE(grouped_.setData(groupA, QStringLiteral("Q")));
  EXPECT_EQ(grouped_.headerData(1, Qt::Horizontal), table_.headerData(1, Qt::Horizontal));
  // Store 2 (group A) edited through the grouped model: the dataset gets the value.
  const QModelIndex id2 = grouped_.index(0, 1, groupA);
  EXPECT_TRUE(grouped_.flags(id2) & Qt::ItemIsEditable);
  ASSERT_TRUE(grouped_.setData(id2, 12));
  ds_.Post();
  EXPECT_EQ(Render(grouped_), "A[12] B[1,4] | 3");
  EXPECT_TRUE(ds_.Locate("Id", {12}));
}

}  // namespace
}  // namespace orv::data
