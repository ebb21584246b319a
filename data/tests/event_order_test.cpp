// Which events fire in which order, and what a throwing before-event or validation leaves
// behind: one table of cases, run on an in-memory dataset and on a DBF-backed one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/dbf_dataset.h"
#include "data/error.h"
#include "data/mem_dataset.h"
#include "testsupport/temp_folder.h"
#include "xbase/table.h"

namespace orv::data {
namespace {

using Log = std::vector<std::string>;

struct EventCase {
  const char* title;
  const char* throwIn;  // the handler that throws, or ""
  std::function<void(Dataset&)> act;
  Log log;              // events in order; "!" marks the exception reaching the caller
  DatasetState state;   // afterwards
  std::vector<std::string> rows;  // stored rows afterwards, "ID:NAME"
  int recNo;            // afterwards
  std::string nameAfter;  // NAME as the dataset reads it afterwards
};

void SetName(Dataset& ds, const char* v) { ds.FieldByName("NAME").SetAsString(v); }

const std::vector<EventCase>& Cases() {
  static const std::vector<EventCase> cases = {
      {"append and post", "",
       [](Dataset& ds) { ds.Append(); ds.FieldByName("ID").SetAsInteger(3); SetName(ds, "c"); ds.Post(); },
       {"OnNewRecord", "AfterScroll", "OnValidate", "BeforePost", "AfterPost"},
       DatasetState::Browse, {"1:a", "2:b", "3:c"}, 3, "c"},
      {"edit and post", "",
       [](Dataset& ds) { ds.Edit(); SetName(ds, "z"); ds.Post(); },
       {"OnValidate", "BeforePost", "AfterPost"},
       DatasetState::Browse, {"1:a", "2:z"}, 2, "z"},
      {"edit and cancel", "",
       [](Dataset& ds) { ds.Edit(); SetName(ds, "z"); ds.Cancel(); },
       {"OnValidate"},
       DatasetState::Browse, {"1:a", "2:b"}, 2, "b"},
      {"append and cancel", "",
       [](Dataset& ds) { ds.Append(); SetName(ds, "c"); ds.Cancel(); },
       {"OnNewRecord", "AfterScroll", "OnValidate"},
       DatasetState::Browse, {"1:a", "2:b"}, 2, "b"},
      {"delete", "",
       [](Dataset& ds) { ds.Delete(); },
       {"BeforeDelete", "AfterScroll", "AfterDelete"},
       DatasetState::Browse, {"1:a"}, 1, "a"},
      {"modified edit posted by a move", "",
       [](Dataset& ds) { ds.Edit(); SetName(ds, "z"); ds.First(); },
       {"OnValidate", "BeforePost", "AfterPost", "AfterScroll"},
       DatasetState::Browse, {"1:a", "2:z"}, 1, "a"},
      {"unmodified edit dropped by a move", "",
       [](Dataset& ds) { ds.Edit(); ds.First(); },
       {"AfterScroll"},
       DatasetState::Browse, {"1:a", "2:b"}, 1, "a"},
      {"BeforePost throws on append", "BeforePost",
       [](Dataset& ds) { ds.Append(); ds.FieldByName("ID").SetAsInteger(3); SetName(ds, "c"); ds.Post(); },
       {"OnNewRecord", "AfterScroll", "OnValidate", "BeforePost", "!"},
       DatasetState::Insert, {"1:a", "2:b"}, 0, "c"},
      {"BeforePost throws on edit", "BeforePost",
       [](Dataset& ds) { ds.Edit(); SetName(ds, "z"); ds.Post(); },
       {"OnValidate", "BeforePost", "!"},
       DatasetState::Edit, {"1:a", "2:b"}, 2, "z"},
      {"BeforePost throws on a move", "BeforePost",
       [](Dataset& ds) { ds.Edit(); SetName(ds, "z"); ds.First(); },
       {"OnValidate", "BeforePost", "!"},
       DatasetState::Edit, {"1:a", "2:b"}, 2, "z"},
      {"BeforeDelete throws", "BeforeDelete",
       [](Dataset& ds) { ds.Delete(); },
       {"BeforeDelete", "!"},
       DatasetState::Browse, {"1:a", "2:b"}, 2, "b"},
      {"BeforeDelete throws while editing", "BeforeDelete",
       [](Dataset& ds) { ds.Edit(); SetName(ds, "z"); ds.Delete(); },
       {"OnValidate", "BeforeDelete", "!"},
       DatasetState::Edit, {"1:a", "2:b"}, 2, "z"},
      {"OnValidate throws", "OnValidate",
       [](Dataset& ds) { ds.Edit(); SetName(ds, "z"); },
       {"OnValidate", "!"},
       DatasetState::Edit, {"1:a", "2:b"}, 2, "b"},
      {"OnNewRecord throws", "OnNewRecord",
       [](Dataset& ds) { ds.Append(); },
       {"OnNewRecord", "!"},
       DatasetState::Browse, {"1:a", "2:b"}, 2, "b"},
  };
  return cases;
}

// Makes a dataset with fields ID (Int32) and NAME (String 10) holding rows 1:a and 2:b,
// positioned on the second row.
using Factory = std::function<std::unique_ptr<Dataset>(testsupport::TempFolder&, Session&)>;

std::unique_ptr<Dataset> MakeMem(testsupport::TempFolder&, Session&) {
  auto ds = std::make_unique<MemDataset>("mem");
  ds->AddField("ID", FieldType::Int32);
  ds->AddField("NAME", FieldType::String, 10);
  ds->CreateDataSet();
  return ds;
}

std::unique_ptr<Dataset> MakeDbf(testsupport::TempFolder& dir, Session& session) {
  xb::Table::Create(dir.path() / "PEOPLE.DBF", {{"ID", xb::FieldType::Numeric, 4, 0}, {"NAME", xb::FieldType::Character, 10, 0}});
  session.AddDatabase("dbZR", dir.qpath());
  auto ds = std::make_unique<DbfDataset>(session, "dbf");
  ds->SetDatabaseName("dbZR");
  ds->SetTableName("people");
  ds->Open();
  return ds;
}

Factory ForBackend(const std::string& backend) { return backend == "Mem" ? Factory(MakeMem) : Factory(MakeDbf); }

class EventOrderTest : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> StoredRows(Dataset& ds) {
  std::vector<std::string> out;
  for (int r = 0; r < ds.RecordCount(); ++r)
    out.push_back(ds.StoredValueAt(r, 0).toString().toStdString() + ":" + ds.StoredValueAt(r, 1).toString().toStdString());
  return out;
}

TEST_P(EventOrderTest, TableOfCases) {
  for (const EventCase& c : Cases()) {
    SCOPED_TRACE(c.title);
    testsupport::TempFolder dir;
    Session session;
    std::unique_ptr<Dataset> ds = ForBackend(GetParam())(dir, session);
    for (auto [id, name] : {std::pair{1, "a"}, std::pair{2, "b"}}) {
      ds->Append();
      ds->FieldByName("ID").SetAsInteger(id);
      ds->FieldByName("NAME").SetAsString(name);
      ds->Post();
    }
    ASSERT_EQ(ds->RecNo(), 2);

    Log log;
    auto record = [&log, &c](const char* event) {
      log.push_back(event);
      if (std::string(c.throwIn) == event) throw std::runtime_error(std::string(event) + " refused");
    };
    ds->OnNewRecord = [&](Dataset&) { record("OnNewRecord"); };
    ds->BeforePost = [&](Dataset&) { record("BeforePost"); };
    ds->AfterPost = [&](Dataset&) { record("AfterPost"); };
    ds->BeforeDelete = [&](Dataset&) { record("BeforeDelete"); };
    ds->AfterDelete = [&](Dataset&) { record("AfterDelete"); };
    ds->AfterScroll = [&](Dataset&) { record("AfterScroll"); };
    ds->FieldByName("NAME").OnValidate = [&](Field&) { record("OnValidate"); };

    try {
      c.act(*ds);
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
      log.push_back("!");
    }
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(ds->state(), c.state);
    EXPECT_EQ(StoredRows(*ds), c.rows);
    EXPECT_EQ(ds->RecNo(), c.recNo);
    EXPECT_EQ(ds->FieldByName("NAME").AsString().toStdString(), c.nameAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, EventOrderTest, ::testing::Values("Mem", "Dbf"),
                         [](const auto& info) { return info.param; });

// While a before-event runs, the dataset refuses to change state or move.
TEST(EventGuardTest, BeforeEventsCannotReenter) {
  MemDataset ds("guarded");
  ds.AddField("ID", FieldType::Int32);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(1);
  ds.Post();
  ds.BeforeDelete = [](Dataset& d) { d.Delete(); };
  EXPECT_THROW(ds.Delete(), DatasetError);
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.BeforeDelete = nullptr;
  ds.BeforePost = [](Dataset& d) { d.Cancel(); };
  ds.Edit();
  ds.FieldByName("ID").SetAsInteger(5);
  EXPECT_THROW(ds.Post(), DatasetError);
  EXPECT_EQ(ds.state(), DatasetState::Edit);
  ds.BeforePost = [](Dataset& d) { d.FieldByName("ID").SetAsInteger(7); };  // setting fields is fine
  ds.Post();
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 7);
  ds.FieldByName("ID").OnValidate = [](Field& f) { f.SetAsInteger(9); };
  ds.Edit();
  EXPECT_THROW(ds.FieldByName("ID").SetAsInteger(8), DatasetError);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 7);
}

// Setting a field needs Edit or Insert state; a read-only handle refuses edits.
TEST(EventGuardTest, StateRules) {
  MemDataset ds("plain");
  ds.AddField("ID", FieldType::Int32);
  EXPECT_THROW(ds.FieldByName("ID").AsInteger(), DatasetError);  // closed
  ds.CreateDataSet();
  ds.Edit();  // empty: appends
  EXPECT_EQ(ds.state(), DatasetState::Insert);
  ds.FieldByName("ID").SetAsInteger(4);
  ds.Post();
  EXPECT_THROW(ds.FieldByName("ID").SetAsInteger(5), DatasetError);  // browse
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);
  ds.Delete();
  EXPECT_THROW(ds.Delete(), DatasetError);  // empty
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
}

}  // namespace
}  // namespace orv::data
