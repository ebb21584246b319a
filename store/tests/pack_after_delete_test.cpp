// The pack after a delete through the data module's own events: the handle and its grid copy
// close, the file is packed and both reopen while a model and a bound line edit hang on them.
// Run under AddressSanitizer, this catches any use of freed engine state by Delete or the views.
#include <QLineEdit>

#include "data/dataset_model.h"
#include "data/ui/field_line_edit_binding.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

std::vector<int> Ids(data::Dataset& ds) {
  std::vector<int> out;
  const int id = ds.FieldByName(QStringLiteral("ID")).index();
  for (int r = 0; r < ds.RecordCount(); ++r) out.push_back(ds.StoredValueAt(r, id).toInt());
  return out;
}

TEST(PackAfterDelete, OwnAndGridHandlesReopenOnThePackedFile) {
  Store store;
  TdmZR& dm = *store.dm;
  data::DbfDataset& agents = dm.tblAgents;
  data::DbfDataset& grid = dm.tblAgentsGrid;
  agents.Open();
  for (const char* name : {"three", "four", "five"}) {
    agents.Append();
    Fill(agents, {{"NAME", name}});
    agents.Post();
  }
  grid.Open();
  ASSERT_EQ(Ids(agents), (std::vector<int>{1, 2, 3, 4, 5}));

  data::DatasetModel gridModel(&grid);
  QLineEdit nameEdit;
  new data::FieldLineEditBinding(&nameEdit, &agents, QStringLiteral("NAME"));
  data::Field* idField = &agents.FieldByName(QStringLiteral("ID"));
  const int nameColumn = grid.FieldByName(QStringLiteral("NAME")).index();

  ASSERT_TRUE(agents.Locate(QStringLiteral("ID"), {4}));
  EXPECT_EQ(nameEdit.text(), QStringLiteral("four"));
  EXPECT_EQ(MessageOf([&] { agents.Delete(); }), "");
  EXPECT_FALSE(dm.HasPendingPack(agents));
  EXPECT_EQ(agents.openMode(), data::OpenMode::Shared);
  EXPECT_TRUE(agents.active() && grid.active());
  EXPECT_EQ(agents.table()->RecordCount(), 4u);  // physically gone
  EXPECT_EQ(FileRecordCount(store.Kq("AGENTS.DBF")), 4u);
  EXPECT_EQ(Ids(agents), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(Ids(grid), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(gridModel.rowCount(), 4);
  EXPECT_EQ(gridModel.data(gridModel.index(3, nameColumn)).toString(), QStringLiteral("five"));
  EXPECT_EQ(&agents.FieldByName(QStringLiteral("ID")), idField);
  EXPECT_EQ(agents.RecNo(), 1);  // reopened on its first row, and the edit shows it
  EXPECT_EQ(nameEdit.text(), agents.FieldByName(QStringLiteral("NAME")).AsString());

  // Every user but the two built-in ones, one pack each time.
  while (agents.RecordCount() > 2) {
    agents.Last();
    EXPECT_EQ(MessageOf([&] { agents.Delete(); }), "");
  }
  EXPECT_EQ(agents.table()->RecordCount(), 2u);
  grid.Refresh();
  EXPECT_EQ(gridModel.rowCount(), 2);
  EXPECT_EQ(Ids(grid), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace orv::store
