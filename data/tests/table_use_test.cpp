// Typed filters on an open handle, the use that closes its handle, and the exclusive pack that
// puts a handle back as it found it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "data/dataset_model.h"
#include "data/dbf_dataset.h"
#include "data/table_use.h"
#include "testsupport/temp_folder.h"
#include "xbase/builder.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace orv::data {
namespace {

using xb::Term;

class TableUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.AddDatabase("dbZRKQ", dir_.qpath());
    for (DbfDataset* h : {&tasks_, &writer_}) {
      h->SetDatabaseName("dbZRKQ");
      h->SetTableName("Task");
    }
    Fill();
  }
  // A fresh TASK.DBF with (ID, LEVEL) 1/1, 2/2, 3/1, 4/2, row 3 marked deleted.
  void Fill() {
    std::filesystem::remove(dir_.path() / "TASK.DBF");
    xb::Table::Create(dir_.path() / "TASK.DBF", {{"ID", xb::FieldType::Numeric, 4, 0}, {"LEVEL", xb::FieldType::Numeric, 2, 0}});
    for (auto [id, level] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 1}, {4, 2}}) Add(id, level);
    writer_.Open();
    ASSERT_TRUE(writer_.Locate("ID", {3}));
    writer_.Delete();
    writer_.Close();
  }
  void Add(int id, int level) {
    const bool wasOpen = writer_.active();
    writer_.Open();
    writer_.Append();
    writer_.FieldByName("ID").SetAsInteger(id);
    writer_.FieldByName("LEVEL").SetAsInteger(level);
    writer_.Post();
    if (!wasOpen) writer_.Close();
  }
  static std::vector<int> Ids(DbfDataset& ds) {
    std::vector<int> out;
    for (int r = 0; r < ds.RecordCount(); ++r) out.push_back(ds.StoredValueAt(r, 0).toInt());
    return out;
  }
  static Term LevelIs(int level) { return Term::Field("LEVEL") == Term::Int(level); }

  testsupport::TempFolder dir_;
  Session session_;
  DbfDataset tasks_{session_, "tblTask"};
  DbfDataset writer_{session_, "writer"};
};

TEST_F(TableUseTest, TypedFilterOnAnOpenHandleReplacesItsRows) {
  tasks_.SetFilter(LevelIs(1));
  tasks_.Open();
  DatasetModel view(&tasks_);
  EXPECT_EQ(Ids(tasks_), (std::vector<int>{1}));
  Add(5, 2);  // another handle appends after the open
  Add(6, 1);

  int resets = 0;
  QObject::connect(&view, &QAbstractItemModel::modelReset, [&] { ++resets; });
  tasks_.SetFilter(LevelIs(2));
  EXPECT_TRUE(tasks_.active());
  EXPECT_EQ(Ids(tasks_), (std::vector<int>{2, 4, 5}));  // the file as it is now; deleted row 3 stays hidden
  EXPECT_EQ(tasks_.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(view.rowCount(), 3);
  EXPECT_GE(resets, 1);

  // A rejected condition keeps the filter and the rows.
  EXPECT_THROW(tasks_.SetFilter(QStringLiteral("LEVEL = = 1")), xb::ExpressionError);
  EXPECT_EQ(tasks_.filter(), QString::fromStdString(LevelIs(2).text()));
  EXPECT_EQ(Ids(tasks_), (std::vector<int>{2, 4, 5}));

  tasks_.ClearFilter();
  EXPECT_EQ(Ids(tasks_), (std::vector<int>{1, 2, 4, 5, 6}));
  tasks_.Requery(LevelIs(1));
  EXPECT_EQ(Ids(tasks_), (std::vector<int>{1, 6}));
}

TEST_F(TableUseTest, UseClosesItsHandleAlsoOnError) {
  {
    OpenedFor use(tasks_, LevelIs(2));
    EXPECT_EQ(Ids(*use), (std::vector<int>{2, 4}));
    EXPECT_EQ(use->FieldByName("ID").AsInteger(), 2);
  }
  EXPECT_FALSE(tasks_.active());

  // An error in the use: closed, and a row left half-appended is not written.
  tasks_.SetOpenMode(OpenMode::Shared);
  EXPECT_THROW(
      {
        OpenedFor use(tasks_, std::nullopt);
        use->Append();
        use->FieldByName("ID").SetAsInteger(9);
        throw std::runtime_error("the use failed");
      },
      std::runtime_error);
  EXPECT_FALSE(tasks_.active());
  EXPECT_EQ(xb::Table::Open(dir_.path() / "TASK.DBF", xb::OpenMode::ReadOnly)->RecordCount(), 4u);

  // A condition the engine refuses: the error passes and the handle, open before, is closed.
  tasks_.Open();
  EXPECT_THROW(OpenedFor(tasks_, Term::Call("CTOD", {Term::Field("NOFIELD")}) == Term::Int(1)), xb::XBaseError);
  EXPECT_FALSE(tasks_.active());

  // A table that cannot be opened: nothing to close, the error passes.
  tasks_.SetTableName("MISSING");
  EXPECT_THROW(OpenedFor(tasks_, std::nullopt), xb::XBaseError);
  EXPECT_FALSE(tasks_.active());
}

struct PackCase {
  const char* what;
  OpenMode mode;
  bool open;
  bool otherHolder;  // another program has the file open: the pack must fail
};

TEST_F(TableUseTest, ExclusivePackRestoresTheHandle) {
  const std::vector<PackCase> cases = {
      {"open, shared", OpenMode::Shared, true, false},
      {"closed, shared", OpenMode::Shared, false, false},
      {"open, file held elsewhere", OpenMode::Shared, true, true},
      {"closed, file held elsewhere", OpenMode::Shared, false, true},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.what);
    tasks_.Close();
    Fill();
    tasks_.SetOpenMode(c.mode);
    tasks_.SetFilter(LevelIs(2));
    if (c.open) tasks_.Open();
    std::unique_ptr<xb::Table> other;
    if (c.otherHolder) {
      other = xb::Table::Open(dir_.path() / "TASK.DBF", xb::OpenMode::Shared);
      EXPECT_THROW(PackExclusive(tasks_), xb::LockError);
      other.reset();
    } else {
      PackExclusive(tasks_);
    }
    EXPECT_EQ(tasks_.openMode(), c.mode);
    EXPECT_EQ(tasks_.active(), c.open);
    EXPECT_EQ(tasks_.filter(), QString::fromStdString(LevelIs(2).text()));
    // The deleted row is gone from the file only when the pack ran.
    EXPECT_EQ(xb::Table::Open(dir_.path() / "TASK.DBF", xb::OpenMode::ReadOnly)->RecordCount(), c.otherHolder ? 4u : 3u);
    if (c.open) EXPECT_EQ(Ids(tasks_), (std::vector<int>{2, 4}));
    // Nothing exclusive is left behind: another handle can open the file while ours is open.
    EXPECT_NO_THROW(xb::Table::Open(dir_.path() / "TASK.DBF", xb::OpenMode::Shared));
  }
}

}  // namespace
}  // namespace orv::data
