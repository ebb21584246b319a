// DBF-backed datasets: opening through named databases, typed reads and writes through the
// engine, deletion, filters, open modes, and an independent reader's view of what we wrote.
#include <gtest/gtest.h>

#include <QDate>

#include "data/dbf_dataset.h"
#include "data/error.h"
#include "testsupport/process.h"
#include "testsupport/temp_folder.h"
#include "xbase/builder.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace orv::data {
namespace {

namespace fs = std::filesystem;

const std::vector<xb::FieldSpec> kAgents = {{"ID", xb::FieldType::Numeric, 4, 0},
                                            {"NAME", xb::FieldType::Character, 30, 0},
                                            {"PASSWORD", xb::FieldType::Character, 30, 0},
                                            {"LEVEL", xb::FieldType::Numeric, 2, 0},
                                            {"ACTIVE", xb::FieldType::Logical, 1, 0},
                                            {"SINCE", xb::FieldType::Date, 8, 0},
                                            {"LIMIT", xb::FieldType::Numeric, 10, 2}};

void AddAgent(Dataset& ds, int id, const QString& name, int level, bool active) {
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(id);
  ds.FieldByName("NAME").SetAsString(name);
  ds.FieldByName("LEVEL").SetAsInteger(level);
  ds.FieldByName("ACTIVE").SetAsBool(active);
  ds.Post();
}

class DbfDatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "KQDB");
    xb::Table::Create(dir_.path() / "KQDB" / "AGENTS.DBF", kAgents);
    // Folders as the console stores them: Windows separators, trailing separator.
    session_.AddDatabase("dbZRKQ", dir_.qpath() + "\\KQDB\\");
    agents_.SetDatabaseName("dbZRKQ");
    agents_.SetTableName("agents");  // no extension, another case than the file
  }
  testsupport::TempFolder dir_;
  Session session_;
  DbfDataset agents_{session_, "tblAgents"};
};

TEST_F(DbfDatasetTest, RoundTripThroughTheFile) {
  agents_.Open();
  EXPECT_EQ(agents_.path().filename(), "AGENTS.DBF");
  ASSERT_EQ(agents_.FieldCount(), 7);
  EXPECT_EQ(agents_.FieldByName("id").type(), FieldType::Int32);
  EXPECT_EQ(agents_.FieldByName("NAME").type(), FieldType::String);
  EXPECT_EQ(agents_.FieldByName("NAME").size(), 30);
  EXPECT_EQ(agents_.FieldByName("ACTIVE").type(), FieldType::Boolean);
  EXPECT_EQ(agents_.FieldByName("SINCE").type(), FieldType::Date);
  EXPECT_EQ(agents_.FieldByName("LIMIT").type(), FieldType::Float);
  Field* name = &agents_.FieldByName("NAME");

  AddAgent(agents_, 1, "No user logged in", -1, true);
  AddAgent(agents_, 2, QString::fromUtf8("Admin \xC3\xA9"), -2, false);
  agents_.Edit();
  agents_.FieldByName("SINCE").SetAsDate(QDate(2026, 1, 15));
  agents_.FieldByName("LIMIT").SetAsFloat(1234.56);
  agents_.Post();
  agents_.Close();
  agents_.Open();
  EXPECT_EQ(&agents_.FieldByName("NAME"), name);  // same fields after reopening the same file
  ASSERT_EQ(agents_.RecordCount(), 2);
  EXPECT_EQ(agents_.FieldByName("NAME").AsString(), "No user logged in");  // no trailing blanks
  EXPECT_EQ(agents_.FieldByName("LEVEL").AsInteger(), -1);
  EXPECT_TRUE(agents_.FieldByName("ACTIVE").AsBool());
  EXPECT_TRUE(agents_.FieldByName("SINCE").IsNull());
  EXPECT_TRUE(agents_.FieldByName("PASSWORD").AsString().isEmpty());
  agents_.Next();
  EXPECT_EQ(agents_.FieldByName("NAME").AsString(), QString::fromUtf8("Admin \xC3\xA9"));
  EXPECT_FALSE(agents_.FieldByName("ACTIVE").AsBool());
  EXPECT_EQ(agents_.FieldByName("SINCE").AsDate(), QDate(2026, 1, 15));
  EXPECT_DOUBLE_EQ(agents_.FieldByName("LIMIT").AsFloat(), 1234.56);
}

// Logical fields: T/t/Y/y are true, F/N false, blank or '?' null.
TEST_F(DbfDatasetTest, LogicalBytes) {
  {
    auto t = xb::Table::Open(dir_.path() / "KQDB" / "AGENTS.DBF", xb::OpenMode::Shared);
    const xb::FieldDef& active = t->fields()[4];
    for (char c : {'T', 't', 'Y', 'y', 'F', 'N', ' ', '?'}) {
      xb::RecordBuffer r = t->NewRecord();
      r.mutable_data()[active.offset] = static_cast<uint8_t>(c);
      t->Append(r);
    }
  }
  agents_.Open();
  QStringList seen;
  for (agents_.First(); !agents_.Eof(); agents_.Next()) {
    const Field& f = agents_.FieldByName("ACTIVE");
    seen << (f.IsNull() ? "null" : f.AsString());
  }
  EXPECT_EQ(seen, QStringList({"True", "True", "True", "True", "False", "False", "null", "null"}));
}

TEST_F(DbfDatasetTest, ValuesTheEngineRefusesLeaveNothingWritten) {
  agents_.Open();
  AddAgent(agents_, 1, "a", 1, true);
  agents_.Append();
  agents_.FieldByName("ID").SetAsInteger(12345);  // N4
  agents_.FieldByName("NAME").SetAsString("too wide an ID");
  EXPECT_THROW(agents_.Post(), xb::XBaseError);
  EXPECT_EQ(agents_.state(), DatasetState::Insert);
  EXPECT_EQ(agents_.table()->RecordCount(), 1u);
  agents_.FieldByName("ID").SetAsInteger(2);
  agents_.Post();  // fixed, it goes through
  agents_.Edit();
  agents_.FieldByName("LEVEL").SetAsInteger(100);  // N2
  EXPECT_THROW(agents_.Post(), xb::XBaseError);
  agents_.Cancel();
  agents_.Refresh();
  EXPECT_EQ(agents_.RecordCount(), 2);
  agents_.Last();
  EXPECT_EQ(agents_.FieldByName("ID").AsInteger(), 2);
  EXPECT_TRUE(agents_.FieldByName("LEVEL").IsNull());  // the refused 100 never reached the file
  EXPECT_THROW(agents_.FieldByName("NAME").SetAsString("x"), DatasetError);  // browse state
}

TEST_F(DbfDatasetTest, DeleteHidesAndFilterSelects) {
  agents_.Open();
  for (int i = 1; i <= 6; ++i) AddAgent(agents_, i, QString("agent %1").arg(i), i % 3, true);
  agents_.SetRecNo(2);
  agents_.Delete();
  EXPECT_EQ(agents_.RecordCount(), 5);
  EXPECT_EQ(agents_.FieldByName("ID").AsInteger(), 3);  // the next row became current
  agents_.Close();
  agents_.Open();
  EXPECT_EQ(agents_.RecordCount(), 5);
  EXPECT_EQ(agents_.table()->RecordCount(), 6u);  // still in the file, marked

  agents_.SetFilter(QString::fromStdString((xb::Term::Field("LEVEL") == xb::Term::Int(1)).text()));
  EXPECT_EQ(agents_.RecordCount(), 2);  // ID 1 and 4; ID 7 would be deleted-hidden
  EXPECT_EQ(agents_.FieldByName("ID").AsInteger(), 1);
  EXPECT_THROW(agents_.SetFilter("LEVEL = = 1"), xb::ExpressionError);
  EXPECT_EQ(agents_.filter(), QString::fromStdString((xb::Term::Field("LEVEL") == xb::Term::Int(1)).text()));
  EXPECT_EQ(agents_.RecordCount(), 2);
  agents_.SetFilter("");
  EXPECT_EQ(agents_.RecordCount(), 5);
  EXPECT_TRUE(agents_.Locate("NAME", {"agent 5"}));
  EXPECT_EQ(agents_.RecNo(), 4);
}

// Every handle naming a database opens in the folder it points at when the handle opens.
TEST_F(DbfDatasetTest, RepointingADatabase) {
  for (const char* branch : {"B1", "b2"}) {
    fs::create_directories(dir_.path() / branch);
    xb::Table::Create(dir_.path() / branch / "REVCENT.DBF", {{"NAME", xb::FieldType::Character, 20, 0}});
    DbfDataset writer(session_, "writer");
    Database& db = session_.FindDatabase("dbLoc") ? session_.DatabaseNamed("dbLoc") : session_.AddDatabase("dbLoc");
    db.SetFolder(dir_.qpath() + "/" + branch);
    writer.SetDatabaseName("DBLOC");
    writer.SetTableName("revcent.dbf");
    writer.Open();
    writer.Append();
    writer.FieldByName("NAME").SetAsString(QString("hall of ") + branch);
    writer.Post();
  }
  Database& loc = session_.DatabaseNamed("dbLoc");
  loc.SetFolder(dir_.qpath() + "\\B1");
  DbfDataset tblZR(session_, "tblZR"), tblZR2(session_, "tblZR2");
  for (DbfDataset* t : {&tblZR, &tblZR2}) {
    t->SetDatabaseName("dbLoc");
    t->SetTableName("REVCENT");
    t->SetOpenMode(OpenMode::ReadOnly);
  }
  tblZR.Open();
  loc.SetFolder(dir_.qpath() + "\\B2");  // matched case-insensitively: the folder is "b2"
  tblZR2.Open();
  EXPECT_EQ(tblZR.FieldByName("NAME").AsString(), "hall of B1");  // open handles keep their file
  EXPECT_EQ(tblZR2.FieldByName("NAME").AsString(), "hall of b2");
  tblZR.Close();
  tblZR.Open();
  EXPECT_EQ(tblZR.FieldByName("NAME").AsString(), "hall of b2");
  EXPECT_THROW(tblZR.SetDatabaseName("dbZR"), DatasetError);  // not while open
  tblZR.Close();
  tblZR.SetDatabaseName("dbNowhere");
  EXPECT_THROW(tblZR.Open(), DatasetError);
  EXPECT_FALSE(tblZR.active());
  loc.SetFolder(dir_.qpath() + "/B3");
  tblZR.SetDatabaseName("dbLoc");
  EXPECT_THROW(tblZR.Open(), xb::XBaseError);  // no such file
  EXPECT_FALSE(tblZR.active());
}

TEST_F(DbfDatasetTest, OpenModes) {
  DbfDataset grid(session_, "tblAgentsGrid");
  grid.SetDatabaseName("dbZRKQ");
  grid.SetTableName("AGENTS.DBF");
  grid.SetOpenMode(OpenMode::ReadOnly);
  grid.Open();
  EXPECT_THROW(grid.Append(), DatasetError);
  EXPECT_FALSE(grid.CanModify());
  agents_.SetOpenMode(OpenMode::Exclusive);
  EXPECT_THROW(agents_.Open(), xb::LockError);  // another handle is open
  EXPECT_FALSE(agents_.active());
  grid.Close();
  agents_.Open();
  AddAgent(agents_, 1, "a", 1, true);
  EXPECT_THROW(grid.Open(), xb::LockError);
  agents_.Close();
  agents_.SetOpenMode(OpenMode::Shared);
  agents_.Open();
  EXPECT_THROW(agents_.Pack(), DatasetError);  // pack needs exclusive use
}

TEST_F(DbfDatasetTest, DeclaredFieldsAreChecked) {
  agents_.DeclareField("ID", FieldType::Int32);
  agents_.DeclareField("NAME", FieldType::String, 30);
  agents_.DeclareField("ACTIVE", FieldType::Boolean);
  agents_.Open();
  EXPECT_EQ(agents_.FieldCount(), 3);
  agents_.Append();
  agents_.FieldByName("ID").SetAsInteger(1);
  agents_.FieldByName("NAME").SetAsString(QString(40, 'x'));  // cut to 30 before the engine sees it
  agents_.Post();
  EXPECT_EQ(agents_.FieldByName("NAME").AsString(), QString(30, 'x'));
  agents_.Close();

  struct Case {
    const char* name;
    FieldType type;
    int size;
    const char* message;
  } cases[] = {{"NAME", FieldType::String, 20, "String(20)"},
               {"ACTIVE", FieldType::Int32, 0, "L(1,0)"},
               {"LIMIT", FieldType::Int32, 0, "N(10,2)"},
               {"MISSING", FieldType::Int32, 0, "not found"}};
  for (const Case& c : cases) {
    DbfDataset t(session_, "declared");
    t.SetDatabaseName("dbZRKQ");
    t.SetTableName("AGENTS");
    t.DeclareField(c.name, c.type, c.size);
    try {
      t.Open();
      ADD_FAILURE() << c.name;
    } catch (const DatasetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(t.active());
  }
}

// An independent reader (python3-dbfread) sees what the dataset wrote, deleted rows marked.
TEST_F(DbfDatasetTest, PeerReaderAgrees) {
  agents_.Open();
  AddAgent(agents_, 1, "first", 1, true);
  AddAgent(agents_, 2, "second", 2, false);
  AddAgent(agents_, 3, "third", 3, true);
  agents_.SetRecNo(2);
  agents_.Delete();
  agents_.Close();

  const testsupport::ProcessResult peer = testsupport::RunPythonCode(
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True)\n"
      "for r in t.records: print('live', r['ID'], r['NAME'], r['ACTIVE'])\n"
      "for r in t.deleted: print('deleted', r['ID'], r['NAME'], r['ACTIVE'])\n",
      {(dir_.path() / "KQDB" / "AGENTS.DBF").string()});
  ASSERT_TRUE(testsupport::Succeeded(peer));
  const std::string& out = peer.out;
  EXPECT_EQ(out, "live 1 first True\nlive 3 third True\ndeleted 2 second False\n");
}

}  // namespace
}  // namespace orv::data
