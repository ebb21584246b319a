// Index order of in-memory datasets (stable, kept lazily) and master-detail links.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "data/error.h"
#include "data/mem_dataset.h"

namespace orv::data {
namespace {

struct Row {
  int co, branch, seq;  // seq: append order
  bool operator==(const Row&) const = default;
};

MemDataset* MakeData(MemDataset& ds) {
  ds.AddField("CoID", FieldType::Int32);
  ds.AddField("BranchID", FieldType::Int32);
  ds.AddField("Seq", FieldType::Int32);
  ds.CreateDataSet();
  return &ds;
}

void Add(Dataset& ds, int co, int branch, int seq) {
  ds.Append();
  ds.FieldByName("CoID").SetAsInteger(co);
  ds.FieldByName("BranchID").SetAsInteger(branch);
  ds.FieldByName("Seq").SetAsInteger(seq);
  ds.Post();
}

// The rows as the cursor walks them.
std::vector<Row> Walk(Dataset& ds) {
  std::vector<Row> out;
  for (ds.First(); !ds.Eof(); ds.Next())
    out.push_back({ds.FieldByName("CoID").AsInteger(), ds.FieldByName("BranchID").AsInteger(), ds.FieldByName("Seq").AsInteger()});
  return out;
}

std::vector<Row> Sorted(std::vector<Row> rows, bool descending = false) {
  std::stable_sort(rows.begin(), rows.end(), [descending](const Row& a, const Row& b) {
    auto ka = std::tie(a.co, a.branch), kb = std::tie(b.co, b.branch);
    return descending ? kb < ka : ka < kb;
  });
  return rows;
}

TEST(MemOrderTest, IndexFieldNamesAnyCaseAndBlanks) {
  MemDataset ds("tblData");
  MakeData(ds);
  std::vector<Row> rows = {{2, 1, 0}, {1, 9, 1}, {2, 1, 2}, {1, 3, 3}, {2, 0, 4}, {1, 9, 5}};
  for (const Row& r : rows) Add(ds, r.co, r.branch, r.seq);
  EXPECT_EQ(Walk(ds), rows);  // no index: append order
  ds.SetIndexFieldNames(" coid ;BRANCHID ");
  EXPECT_EQ(Walk(ds), Sorted(rows));
  EXPECT_EQ(ds.indexFieldNames(), "coid; BRANCHID");
  EXPECT_THROW(ds.SetIndexFieldNames("CoID; Nope"), DatasetError);
  EXPECT_EQ(Walk(ds), Sorted(rows));  // the refused index changed nothing
  ds.SortOn({"CoID", "BranchID"}, true);
  EXPECT_EQ(Walk(ds), Sorted(rows, true));  // equal keys still in append order
  ds.SetIndexFieldNames("");
  EXPECT_EQ(Walk(ds), rows);
}

// Appends between reads are merged into the order; the result always equals a stable sort
// of everything, also after deletes and key edits.
TEST(MemOrderTest, LazyOrderMatchesStableSort) {
  MemDataset ds("tblData");
  MakeData(ds);
  ds.SetIndexFieldNames("CoID; BranchID");
  std::mt19937 rng(7);
  std::vector<Row> rows;
  int seq = 0;
  for (int batch = 0; batch < 12; ++batch) {
    const int n = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < n; ++i) {
      Row r{static_cast<int>(rng() % 4), static_cast<int>(rng() % 6), seq++};
      rows.push_back(r);
      Add(ds, r.co, r.branch, r.seq);
      EXPECT_EQ(ds.FieldByName("Seq").AsInteger(), r.seq);  // the new row is current at once
    }
    ASSERT_EQ(Walk(ds), Sorted(rows)) << "batch " << batch;
    if (batch % 3 == 1) {  // delete the 5th row in order
      ds.SetRecNo(5);
      const int gone = ds.FieldByName("Seq").AsInteger();
      ds.Delete();
      rows.erase(std::find_if(rows.begin(), rows.end(), [gone](const Row& r) { return r.seq == gone; }));
      ASSERT_EQ(Walk(ds), Sorted(rows));
    }
    if (batch % 4 == 2) {  // move the first row to the end of the order by its key
      ds.First();
      const int moved = ds.FieldByName("Seq").AsInteger();
      ds.Edit();
      ds.FieldByName("CoID").SetAsInteger(99);
      ds.Post();
      EXPECT_EQ(ds.FieldByName("Seq").AsInteger(), moved);  // still on the edited row
      EXPECT_EQ(ds.RecNo(), ds.RecordCount());
      for (Row& r : rows)
        if (r.seq == moved) r.co = 99;
      ASSERT_EQ(Walk(ds), Sorted(rows));
    }
  }
}

class MasterDetailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    branches_.AddField("CoID", FieldType::Int32);
    branches_.AddField("BranchID", FieldType::Int32);
    branches_.CreateDataSet();
    for (auto [co, br] : {std::pair{1, 10}, {1, 11}, {2, 10}, {3, 30}}) {
      branches_.Append();
      branches_.FieldByName("CoID").SetAsInteger(co);
      branches_.FieldByName("BranchID").SetAsInteger(br);
      branches_.Post();
    }
    MakeData(detail_);
    // Branch 10 exists under companies 1 and 2: only the two-field link tells them apart.
    int seq = 0;
    for (auto [co, br] : {std::pair{1, 10}, {2, 10}, {1, 11}, {1, 10}, {2, 10}, {2, 10}, {9, 10}}) Add(detail_, co, br, seq++);
    branches_.First();
  }
  std::vector<int> Seqs() {
    std::vector<int> out;
    for (const Row& r : Walk(detail_)) out.push_back(r.seq);
    return out;
  }
  MemDataset branches_{"tblBranches"};
  MemDataset detail_{"tblSubData"};
};

TEST_F(MasterDetailTest, OneField) {
  detail_.SetMasterLink(&branches_, "BranchID");
  struct Step {
    int masterRecNo;
    std::vector<int> seqs;
  } steps[] = {{1, {0, 1, 3, 4, 5, 6}}, {2, {2}}, {3, {0, 1, 3, 4, 5, 6}}, {4, {}}};
  for (const Step& s : steps) {
    branches_.SetRecNo(s.masterRecNo);
    EXPECT_EQ(Seqs(), s.seqs) << "master row " << s.masterRecNo;
    EXPECT_EQ(detail_.RecordCount(), static_cast<int>(s.seqs.size()));
  }
  EXPECT_TRUE(detail_.Eof() && detail_.Bof());
  detail_.ClearMasterLink();
  EXPECT_EQ(detail_.RecordCount(), 7);
}

TEST_F(MasterDetailTest, TwoFieldsWithAndWithoutIndex) {
  for (const char* index : {"", "CoID; BranchID; Seq", "Seq"}) {
    SCOPED_TRACE(index);
    detail_.SetIndexFieldNames(index);
    detail_.SetMasterLink(&branches_, "CoID; BranchID", "coid;branchid");
    branches_.First();
    EXPECT_EQ(Seqs(), (std::vector<int>{0, 3}));
    branches_.Next();
    EXPECT_EQ(Seqs(), (std::vector<int>{2}));
    branches_.Next();
    EXPECT_EQ(Seqs(), (std::vector<int>{1, 4, 5}));
    branches_.Next();
    EXPECT_TRUE(Seqs().empty());
  }
}

TEST_F(MasterDetailTest, NewDetailRowsTakeTheMasterKey) {
  detail_.SetIndexFieldNames("CoID; BranchID");
  detail_.SetMasterLink(&branches_, "CoID; BranchID");
  branches_.SetRecNo(2);  // company 1, branch 11
  detail_.Append();
  EXPECT_EQ(detail_.FieldByName("CoID").AsInteger(), 1);
  EXPECT_EQ(detail_.FieldByName("BranchID").AsInteger(), 11);
  detail_.FieldByName("Seq").SetAsInteger(50);
  detail_.Post();
  EXPECT_EQ(Seqs(), (std::vector<int>{2, 50}));
}

TEST_F(MasterDetailTest, FollowsTheMasterOnlyWhileItsControlsAreEnabled) {
  detail_.SetMasterLink(&branches_, "CoID; BranchID");
  EXPECT_EQ(detail_.RecordCount(), 2);
  branches_.DisableControls();
  branches_.SetRecNo(3);
  EXPECT_EQ(detail_.RecordCount(), 2);  // held back, as views are
  branches_.EnableControls();
  EXPECT_EQ(detail_.RecordCount(), 3);
}

TEST_F(MasterDetailTest, PendingDetailEditIsPostedBeforeTheMasterMoves) {
  detail_.SetMasterLink(&branches_, "CoID; BranchID");
  detail_.First();
  detail_.Edit();
  detail_.FieldByName("Seq").SetAsInteger(77);
  branches_.Next();
  EXPECT_EQ(detail_.state(), DatasetState::Browse);
  branches_.First();
  EXPECT_EQ(Seqs(), (std::vector<int>{77, 3}));

  // A detail that refuses the post keeps the master where it was.
  detail_.BeforePost = [](Dataset&) { throw DatasetError("Must Enter Seq"); };
  detail_.Edit();
  detail_.FieldByName("Seq").SetAsInteger(78);
  EXPECT_THROW(branches_.Next(), DatasetError);
  EXPECT_EQ(branches_.RecNo(), 1);
  EXPECT_EQ(detail_.state(), DatasetState::Edit);
}

TEST_F(MasterDetailTest, MasterDestroyedFirst) {
  auto master = std::make_unique<MemDataset>("gone");
  master->AddField("BranchID", FieldType::Int32);
  master->CreateDataSet();
  master->Append();
  master->FieldByName("BranchID").SetAsInteger(11);
  master->Post();
  detail_.SetMasterLink(master.get(), "BranchID");
  EXPECT_EQ(detail_.RecordCount(), 1);
  master.reset();
  EXPECT_EQ(detail_.RecordCount(), 0);
  EXPECT_EQ(detail_.master(), nullptr);
  detail_.ClearMasterLink();
  EXPECT_EQ(detail_.RecordCount(), 7);
}

TEST(MemDatasetTest, EmptyFilterCreateAndClose) {
  MemDataset ds("tblTotals");
  EXPECT_THROW(ds.CreateDataSet(), DatasetError);  // no fields
  MakeData(ds);
  for (int i = 0; i < 10; ++i) Add(ds, i % 3, i, i);
  ds.SetFilter([](const RowRef& r) { return r.Value("CoID").toInt() == 1; });
  EXPECT_EQ(Walk(ds), (std::vector<Row>{{1, 1, 1}, {1, 4, 4}, {1, 7, 7}}));
  Add(ds, 0, 0, 10);  // a row the filter hides stays hidden
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.SetFilter(nullptr);
  EXPECT_EQ(ds.RecordCount(), 11);
  EXPECT_TRUE(ds.Locate("CoID; BranchID", {2, "5"}));
  EXPECT_EQ(ds.FieldByName("Seq").AsInteger(), 5);
  EXPECT_FALSE(ds.Locate("CoID; BranchID", {2, 6}));
  EXPECT_EQ(ds.FieldByName("Seq").AsInteger(), 5);
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.active());
  EXPECT_EQ(ds.RecordCount(), 0);
  Add(ds, 1, 1, 1);
  ds.Close();
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 0);  // closing drops the rows
  EXPECT_EQ(ds.FieldCount(), 3);   // not the fields
}

}  // namespace
}  // namespace orv::data
