// Delete and its AfterDelete handler: the handler may free the dataset, so Delete touches
// nothing of it afterwards. Run under AddressSanitizer, this catches any use of freed state.
#include <gtest/gtest.h>

#include <memory>

#include "data/dbf_dataset.h"
#include "testsupport/temp_folder.h"
#include "xbase/table.h"

namespace orv::data {
namespace {

class AfterDeleteTest : public ::testing::Test {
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

// Delete touches nothing of the dataset after its AfterDelete handler, which may even free it.
TEST_F(AfterDeleteTest, HandlerMayDestroyTheDataset) {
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
