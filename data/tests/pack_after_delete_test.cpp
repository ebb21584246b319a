// An after-delete handler that closes, packs and reopens its own table handle and the other
// handles on the same file, as the data module does after deleting a user. Run under
// AddressSanitizer, these catch any use of freed engine state by Delete or the views.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "data/dataset_model.h"
#include "data/dbf_dataset.h"
#include "data/field_line_edit_binding.h"
#include "testsupport/temp_folder.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace orv::data {
namespace {

// Close the copies and the handle, pack under exclusive use, then (also on error) reopen.
void PackAfterDelete(DbfDataset& handle, const std::vector<DbfDataset*>& copies) {
  for (DbfDataset* c : copies) {
    c->Refresh();
    c->Close();
  }
  auto reopen = [&] {
    handle.Open();
    for (DbfDataset* c : copies) c->Open();
  };
  try {
    handle.Close();
    handle.SetOpenMode(OpenMode::Exclusive);
    handle.Open();
    handle.Pack();
    handle.Close();
    handle.SetOpenMode(OpenMode::Shared);
  } catch (...) {
    handle.Close();
    handle.SetOpenMode(OpenMode::Shared);
    reopen();
    throw;
  }
  reopen();
}

class PackAfterDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::Table::Create(dir_.path() / "AGENTS.DBF", {{"ID", xb::FieldType::Numeric, 4, 0}, {"NAME", xb::FieldType::Character, 30, 0}});
    session_.AddDatabase("dbZRKQ", dir_.qpath());
    agents_ = Handle("tblAgents");
    grid_ = Handle("tblAgentsGrid");
    agents_->OnNewRecord = [](Dataset& ds) { ds.FieldByName("ID").SetAsInteger(ds.RecordCount() + 1); };
    agents_->Open();
    for (const char* name : {"one", "two", "three", "four", "five"}) {
      agents_->Append();
      agents_->FieldByName("NAME").SetAsString(name);
      agents_->Post();
    }
    grid_->Open();
    agents_->AfterDelete = [this](Dataset&) { PackAfterDelete(*agents_, {grid_.get()}); };
  }
  std::unique_ptr<DbfDataset> Handle(const char* name) {
    auto h = std::make_unique<DbfDataset>(session_, name);
    h->SetDatabaseName("dbZRKQ");
    h->SetTableName("Agents");
    return h;
  }
  std::vector<int> Ids(Dataset& ds) {
    std::vector<int> out;
    for (int r = 0; r < ds.RecordCount(); ++r) out.push_back(ds.StoredValueAt(r, 0).toInt());
    return out;
  }
  testsupport::TempFolder dir_;
  Session session_;
  std::unique_ptr<DbfDataset> agents_, grid_;
};

TEST_F(PackAfterDeleteTest, OwnAndSiblingHandlesReopenOnThePackedFile) {
  DatasetModel gridModel(grid_.get());
  QLineEdit nameEdit;
  new FieldLineEditBinding(&nameEdit, agents_.get(), "NAME");
  Field* idField = &agents_->FieldByName("ID");

  ASSERT_TRUE(agents_->Locate("ID", {2}));
  EXPECT_EQ(nameEdit.text(), "two");
  agents_->Delete();
  EXPECT_EQ(agents_->openMode(), OpenMode::Shared);
  EXPECT_TRUE(agents_->active() && grid_->active());
  EXPECT_EQ(agents_->table()->RecordCount(), 4u);  // physically gone
  EXPECT_EQ(Ids(*agents_), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(Ids(*grid_), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(gridModel.rowCount(), 4);
  EXPECT_EQ(gridModel.data(gridModel.index(1, 1)).toString(), "three");
  EXPECT_EQ(&agents_->FieldByName("ID"), idField);
  EXPECT_EQ(nameEdit.text(), "one");  // reopened on its first row

  // A new row's ID is the record count + 1: 5 again, beside the old 5.
  agents_->Append();
  agents_->FieldByName("NAME").SetAsString("six");
  agents_->Post();
  EXPECT_EQ(Ids(*agents_), (std::vector<int>{1, 3, 4, 5, 5}));

  // Delete everything, one pack each time.
  while (agents_->RecordCount() > 0) agents_->Delete();
  EXPECT_EQ(agents_->table()->RecordCount(), 0u);
  grid_->Refresh();
  EXPECT_EQ(gridModel.rowCount(), 0);
}

// Another program holding the file makes the pack fail: the error reaches the caller, the row
// stays marked deleted and every handle is open again.
TEST_F(PackAfterDeleteTest, FailedPackStillReopens) {
  auto other = xb::Table::Open(dir_.path() / "AGENTS.DBF", xb::OpenMode::Shared);
  agents_->First();
  EXPECT_THROW(agents_->Delete(), xb::LockError);
  EXPECT_TRUE(agents_->active() && grid_->active());
  EXPECT_EQ(agents_->openMode(), OpenMode::Shared);
  EXPECT_EQ(Ids(*agents_), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(agents_->table()->RecordCount(), 5u);
  other.reset();
  agents_->Delete();  // packs both deleted rows now
  EXPECT_EQ(agents_->table()->RecordCount(), 3u);
}

// Delete touches nothing of the dataset after its AfterDelete handler, which may even free it.
TEST_F(PackAfterDeleteTest, HandlerMayDestroyTheDataset) {
  bool after = false;
  grid_->AfterDelete = [this, &after](Dataset&) {
    grid_.reset();
    after = true;
  };
  grid_->Last();
  grid_->Delete();
  EXPECT_TRUE(after);
  EXPECT_EQ(grid_, nullptr);
  EXPECT_EQ(Ids(*agents_), (std::vector<int>{1, 2, 3, 4, 5}));  // its view predates the delete
  agents_->Refresh();
  EXPECT_EQ(Ids(*agents_), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace orv::data
