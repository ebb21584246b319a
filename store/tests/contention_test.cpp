// A pack that cannot run because another process has the table open: the delete stays (the
// row is marked and hidden), the handles reopen shared, and the pack waits for a later chance.
#include "store/error.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

struct ContentionCase {
  const char* name;
  const char* file;
  data::DbfDataset& (*handle)(TdmZR&);
  std::vector<data::DbfDataset*> (*copies)(TdmZR&);  // open beside the handle
  void (*addRows)(data::DbfDataset&);                // three rows, the one deleted is the second
};

void AddNamed(data::DbfDataset& h, const std::vector<std::pair<const char*, QVariant>>& extra) {
  for (const char* name : {"first", "second", "third"}) {
    h.Append();
    Fill(h, {{"NAME", name}});
    Fill(h, extra);
    h.Post();
  }
}

TEST(PackUnderContention, TheDeleteStaysAndThePackWaits) {
  const std::vector<ContentionCase> cases = {
      {"users", "AGENTS.DBF", [](TdmZR& dm) -> data::DbfDataset& { return dm.tblAgents; },
       [](TdmZR& dm) { return std::vector<data::DbfDataset*>{&dm.tblAgentsGrid}; }, [](data::DbfDataset& h) { AddNamed(h, {}); }},
      {"permission levels", "SECLEVELS.DBF", [](TdmZR& dm) -> data::DbfDataset& { return dm.tblSecLevels; },
       [](TdmZR& dm) { return std::vector<data::DbfDataset*>{&dm.tblseclevelgrid, &dm.LKPtblSecLevels}; },
       [](data::DbfDataset& h) { AddNamed(h, {}); }},
      {"recipient groups", "RecipientGroups.DBF", [](TdmZR& dm) -> data::DbfDataset& { return dm.tblRecipientGroups; },
       [](TdmZR& dm) { return std::vector<data::DbfDataset*>{&dm.tblRecipientGroupsGrid}; },
       [](data::DbfDataset& h) { AddNamed(h, {}); }},
      {"recipients", "Recipients.DBF", [](TdmZR& dm) -> data::DbfDataset& { return dm.tblRecipients; },
       [](TdmZR&) { return std::vector<data::DbfDataset*>{}; },
       [](data::DbfDataset& h) { AddNamed(h, {{"EMAIL", "x@example.com"}}); }},
  };
  for (const ContentionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store store;
    TdmZR& dm = *store.dm;
    data::DbfDataset& h = c.handle(dm);
    h.Open();
    c.addRows(h);
    for (data::DbfDataset* copy : c.copies(dm)) copy->Open();
    const uint32_t fileRows = FileRecordCount(store.Kq(c.file));
    h.Refresh();
    ASSERT_TRUE(h.Locate(QStringLiteral("NAME"), {QStringLiteral("second")}));
    const int deletedId = h.FieldByName(QStringLiteral("ID")).AsInteger();

    HolderProcess other(store.Kq(c.file));
    EXPECT_EQ(MessageOf([&] { h.Delete(); }), "");
    EXPECT_TRUE(dm.HasPendingPack(h));
    EXPECT_TRUE(h.active());
    EXPECT_EQ(h.openMode(), data::OpenMode::Shared);
    for (data::DbfDataset* copy : c.copies(dm)) {
      EXPECT_TRUE(copy->active()) << copy->name().toStdString();
      EXPECT_FALSE(copy->Locate(QStringLiteral("ID"), {deletedId})) << copy->name().toStdString();
    }
    EXPECT_FALSE(h.Locate(QStringLiteral("ID"), {deletedId}));  // hidden
    EXPECT_EQ(FileRecordCount(store.Kq(c.file)), fileRows);     // still in the file, marked
    dm.RetryPendingPacks();                                     // the other program still has it
    EXPECT_TRUE(dm.HasPendingPack(h));
    EXPECT_EQ(FileRecordCount(store.Kq(c.file)), fileRows);

    other.Release();
    dm.RetryPendingPacks();
    EXPECT_FALSE(dm.HasPendingPack(h));
    EXPECT_EQ(FileRecordCount(store.Kq(c.file)), fileRows - 1);
    EXPECT_TRUE(h.active());
    EXPECT_EQ(h.openMode(), data::OpenMode::Shared);
    for (data::DbfDataset* copy : c.copies(dm)) EXPECT_TRUE(copy->active()) << copy->name().toStdString();
    EXPECT_EQ(h.RecordCount(), static_cast<int>(fileRows) - 1);
  }
}

// The start-up pack of ESTBCONFIG.DBF that cannot run does not stop start-up; the next start packs.
TEST(PackUnderContention, StartUpGoesOnWhenESTBCONFIGIsInUse) {
  Store store;
  PlantRow(store.Kq("ESTBCONFIG.DBF"), {{"EST_NO", 1}}, true);
  PlantRow(store.Kq("ESTBCONFIG.DBF"), {{"EST_NO", 2}});
  {
    HolderProcess engine(store.Kq("ESTBCONFIG.DBF"));
    store.Restart();
    EXPECT_TRUE(store.state.VbSystemStarted);
    EXPECT_EQ(FileRecordCount(store.Kq("ESTBCONFIG.DBF")), 2u);
    EXPECT_FALSE(store.dm->tblESTBCONFIG.active());
    EXPECT_EQ(store.dm->tblESTBCONFIG.openMode(), data::OpenMode::Shared);
  }
  store.Restart();
  EXPECT_EQ(FileRecordCount(store.Kq("ESTBCONFIG.DBF")), 1u);
}

}  // namespace
}  // namespace orv::store
