// The rules the data module's table events keep: required fields, values that do not fit,
// the protection of users 1 and 2, and the refusal to delete a level a user has.
#include "store/error.h"
#include "store/field_limits.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

using Values = std::vector<std::pair<const char*, QVariant>>;
using HandleOf = data::DbfDataset& (*)(TdmZR&);

data::DbfDataset& Agents(TdmZR& dm) { return dm.tblAgents; }
data::DbfDataset& Levels(TdmZR& dm) { return dm.tblSecLevels; }
data::DbfDataset& Groups(TdmZR& dm) { return dm.tblRecipientGroups; }
data::DbfDataset& Recipients(TdmZR& dm) { return dm.tblRecipients; }
data::DbfDataset& Filters(TdmZR& dm) { return dm.tblFilterMaster; }
data::DbfDataset& Tasks(TdmZR& dm) { return dm.tblTask; }
data::DbfDataset& Smtp(TdmZR& dm) { return dm.tblSMTPconfig; }

struct PostCase {
  const char* name;
  HandleOf handle;
  Values values;
  const char* message;  // "" = the row is posted
};

// Appends a row with `values` and posts it; checks the message and that nothing was written
// when refused (the row stays in insert state).
void RunPostCases(const std::vector<PostCase>& cases) {
  Store store;
  for (const PostCase& c : cases) {
    SCOPED_TRACE(c.name);
    data::DbfDataset& h = c.handle(*store.dm);
    h.Open();
    const uint32_t before = h.table()->RecordCount();
    h.Append();
    const std::string message = MessageOf([&] {
      Fill(h, c.values);
      h.Post();
    });
    EXPECT_EQ(message, c.message);
    if (*c.message) {
      EXPECT_EQ(h.state(), data::DatasetState::Insert);
      h.Cancel();
      h.Refresh();
      EXPECT_EQ(h.table()->RecordCount(), before);
    } else {
      h.Refresh();
      EXPECT_EQ(h.table()->RecordCount(), before + 1);
    }
    h.Close();
  }
}

TEST(RequiredFields, RefuseThePostWithTheirMessage) {
  RunPostCases({
      {"user without a name", Agents, {}, "Must Enter Agent Name"},
      {"level without a name", Levels, {}, "Must Enter Security Level Name"},
      {"group without a name", Groups, {{"GUSERS", 2}}, "Please Enter Recipient Group Name"},
      {"recipient without a name", Recipients, {{"EMAIL", "a@b.c"}}, "Please Enter Recipient Name"},
      {"recipient without an e-mail address", Recipients, {{"NAME", "Ann"}}, "Please Enter Recipient EMAIL"},
      {"saved filter without a name", Filters, {{"REPORTKEY", 4}}, "Please Enter Report Filter Name"},
      {"task without a name reports only the name", Tasks, {{"RECGROUPID", 0}}, "Must Enter Task Name"},
      {"task with group 0", Tasks, {{"TASKNAME", "daily"}, {"RECGROUPID", 0}, {"EXPORTTYPE", 1}}, "Must Select Recipient Group "},
      {"task without a group", Tasks, {{"TASKNAME", "daily"}, {"EXPORTTYPE", 1}}, "Must Select Recipient Group "},
      {"task without an export type", Tasks, {{"TASKNAME", "daily"}, {"RECGROUPID", 2}}, "Must Select Export Type"},
      {"task with export type 0", Tasks, {{"TASKNAME", "daily"}, {"RECGROUPID", 2}, {"EXPORTTYPE", 0}}, ""},
      {"recipient with both", Recipients, {{"NAME", "Ann"}, {"EMAIL", "a@b.c"}}, ""},
  });
}

// An address the mail engine would refuse when the task runs is refused when it is saved.
TEST(MailAddresses, RecipientAndSenderAreCheckedAsTheEngineSends) {
  RunPostCases({
      {"recipient without a domain", Recipients, {{"NAME", "Ann"}, {"EMAIL", "not-an-address"}},
       "The recipient's e-mail address \"not-an-address\" is not a valid e-mail address (expected local@domain "
       "without blanks, quotes or angle brackets)"},
      {"recipient with a blank inside", Recipients, {{"NAME", "Ann"}, {"EMAIL", "ann smith@example.com"}},
       "The recipient's e-mail address \"ann smith@example.com\" is not a valid e-mail address (expected "
       "local@domain without blanks, quotes or angle brackets)"},
      {"recipient with trailing blanks", Recipients, {{"NAME", "Ann"}, {"EMAIL", "ann@example.com  "}}, ""},
      {"sender that is no address", Smtp, {{"USERNAME", "reports"}, {"SMTPHOST", "smtp.example.com"}},
       "The user name (the sender address of every mail) \"reports\" is not a valid e-mail address (expected "
       "local@domain without blanks, quotes or angle brackets)"},
      {"sender address", Smtp, {{"USERNAME", "reports@example.com"}, {"SMTPHOST", "smtp.example.com"}}, ""},
      {"no sender yet", Smtp, {{"SMTPHOST", "smtp.example.com"}}, ""},
  });
}

TEST(RefusedValues, NumbersThatDoNotFitTheirField) {
  RunPostCases({
      {"LEVEL of three digits", Agents, {{"NAME", "u"}, {"LEVEL", 100}},
       "100 does not fit: LEVEL of AGENTS.DBF holds whole numbers of 2 digits, -9 to 99"},
      {"LEVEL below -9", Agents, {{"NAME", "u"}, {"LEVEL", -10}},
       "-10 does not fit: LEVEL of AGENTS.DBF holds whole numbers of 2 digits, -9 to 99"},
      {"LEVEL 99 fits", Agents, {{"NAME", "u"}, {"LEVEL", 99}}, ""},
      {"group mask of nine digits (recipients 1 to 26)", Groups, {{"NAME", "all"}, {"GUSERS", 134217726.0}},
       "134217726 does not fit: GUSERS of RecipientGroups.DBF holds whole numbers of 8 digits, -9999999 to 99999999"},
      {"group mask with bit 26 fits", Groups, {{"NAME", "top"}, {"GUSERS", 67108864.0}}, ""},
      {"group mask that is no whole number", Groups, {{"NAME", "half"}, {"GUSERS", 2.5}},
       "2.5 is not a whole number: GUSERS of RecipientGroups.DBF holds whole numbers of 8 digits, -9999999 to 99999999"},
      {"revenue-centre mask with bit 27", Levels, {{"NAME", "rc"}, {"ACCESS_REV", qlonglong(1) << 27}},
       "134217728 does not fit: ACCESS_REV of SECLEVELS.DBF holds whole numbers of 8 digits, -9999999 to 99999999"},
      {"all 19 reports fit", Levels, {{"NAME", "reports"}, {"ACCESS_R", 524287}}, ""},
      {"SMTP port of five digits", Smtp, {{"SMTPPORT", 10025}},
       "10025 does not fit: SMTPPORT of SMTPConfig.DBF holds whole numbers of 4 digits, -999 to 9999"},
  });
}

TEST(RefusedValues, CommaListsThatDoNotFitAreNotCut) {
  struct ListCase {
    const char* field;
    int count;          // numbers 100, 101, ... joined
    const char* message;
  };
  const std::vector<ListCase> cases = {
      {"BRANCHES", 62, ""},  // 62 * 4 - 1 = 247 characters
      {"BRANCHES", 63, "The list of BRANCHES needs 251 characters but the field holds 250: choose fewer"},
      {"COMPANIES", 20, ""},  // 79 characters
      {"COMPANIES", 21, "The list of COMPANIES needs 83 characters but the field holds 80: choose fewer"},
  };
  Store store;
  data::DbfDataset& h = store.dm->tblSecLevels;
  h.Open();
  for (const ListCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.count));
    std::vector<int64_t> numbers;
    for (int i = 0; i < c.count; ++i) numbers.push_back(100 + i);
    h.Append();
    Fill(h, {{"NAME", "lvl"}, {c.field, "1,2"}});
    data::Field& f = h.FieldByName(QLatin1String(c.field));
    EXPECT_EQ(MessageOf([&] { SetNumberList(f, numbers); }), c.message);
    if (*c.message) {
      EXPECT_EQ(f.AsString(), QStringLiteral("1,2"));  // kept, not cut
      h.Cancel();
      continue;
    }
    h.Post();
    const QString stored = f.AsString();
    EXPECT_EQ(stored.split(QLatin1Char(',')).size(), c.count);
    EXPECT_TRUE(stored.endsWith(QString::number(100 + c.count - 1)));
  }
}

enum class Change { Name, Level, Active, Password, Id, Delete };

struct ProtectionCase {
  int user;
  Change change;
  const char* message;  // "" = allowed
};

// Users 1 and 2 are protected whether or not start-up has finished; a new row is free.
TEST(BuiltInUsers, ProtectionMatrix) {
  const std::vector<ProtectionCase> cases = {
      {1, Change::Name, "Cannot Change  Default User Name "},
      {2, Change::Name, "Cannot Change  Admin User Name "},
      {3, Change::Name, ""},
      {1, Change::Level, "Cannot Change  Default User Access Level"},
      {2, Change::Level, "Cannot Change  Admin User Access Level "},
      {3, Change::Level, ""},
      {1, Change::Active, "Default User Cannot Be Inactive"},
      {2, Change::Active, "Admin User Cannot Be Inactive"},
      {3, Change::Active, ""},
      {1, Change::Password, ""},
      {2, Change::Password, ""},
      {1, Change::Id, "Cannot Change the ID of a Built-in User"},
      {3, Change::Id, "IDs 1 and 2 Belong to the Built-in Users"},
      {1, Change::Delete, "Cannot Delete Default User"},
      {2, Change::Delete, "Cannot Delete Admin User"},
      {3, Change::Delete, ""},
  };
  for (bool started : {true, false}) {
    Store store;
    store.state.VbSystemStarted = started;  // false: a failed start-up, or the mail engine
    TdmZR& dm = *store.dm;
    for (data::DbfDataset* h : {&dm.tblAgents, &dm.tblAgentsGrid}) {
      h->Open();
      for (const ProtectionCase& c : cases) {
        SCOPED_TRACE(std::to_string(started) + " " + h->name().toStdString() + " user " + std::to_string(c.user) + " change " +
                     std::to_string(static_cast<int>(c.change)));
        if (c.user == 3 && !h->Locate(QStringLiteral("ID"), {3})) {
          dm.tblAgents.Open();
          dm.tblAgents.Append();
          Fill(dm.tblAgents, {{"NAME", "clerk"}});
          dm.tblAgents.Post();
          h->Refresh();
        }
        ASSERT_TRUE(h->Locate(QStringLiteral("ID"), {c.user}));
        const QString nameBefore = h->FieldByName(QStringLiteral("NAME")).AsString();
        const int rowsBefore = h->RecordCount();
        std::string message;
        if (c.change == Change::Delete) {
          message = MessageOf([&] { h->Delete(); });
        } else {
          h->Edit();
          message = MessageOf([&] {
            switch (c.change) {
              case Change::Name: Fill(*h, {{"NAME", "renamed"}}); break;
              case Change::Level: Fill(*h, {{"LEVEL", 5}}); break;
              case Change::Active: Fill(*h, {{"ACTIVE", false}}); break;
              case Change::Password: Fill(*h, {{"PASSWORD", "n3w"}}); break;
              case Change::Id: Fill(*h, {{"ID", c.user == 3 ? 2 : 9}}); break;
              case Change::Delete: break;
            }
          });
          if (message.empty()) message = MessageOf([&] { h->Post(); });
          h->Cancel();
        }
        EXPECT_EQ(message, c.message);
        if (*c.message) {
          h->Refresh();
          EXPECT_EQ(h->RecordCount(), rowsBefore);
          ASSERT_TRUE(h->Locate(QStringLiteral("ID"), {c.user}));
          EXPECT_EQ(h->FieldByName(QStringLiteral("NAME")).AsString(), nameBefore);
        } else if (c.change == Change::Delete) {
          h->Refresh();
          EXPECT_FALSE(h->Locate(QStringLiteral("ID"), {c.user}));
        }
      }
      h->Close();
    }
  }
}

// A new row is written freely, even when it is user 1 of a table that lacks the built-in users.
TEST(BuiltInUsers, ARowBeingFirstWrittenIsFree) {
  Store store;
  fs::remove(store.Kq("AGENTS.DBF"));
  xb::Table::Create(store.Kq("AGENTS.DBF"), OwnTableSchemas()[2].fields);
  data::DbfDataset& h = store.dm->tblAgents;
  h.Open();
  h.Append();
  EXPECT_EQ(h.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
  EXPECT_EQ(MessageOf([&] {
              Fill(h, {{"NAME", "first"}, {"LEVEL", -1}, {"ACTIVE", true}});
              h.Post();
            }),
            "");
  h.Edit();
  EXPECT_EQ(MessageOf([&] { Fill(h, {{"NAME", "again"}}); }), "Cannot Change  Default User Name ");
  h.Cancel();
}

struct LevelDeleteCase {
  const char* name;
  int level;                     // the level deleted (levels 1, 2 and 3 exist)
  std::vector<std::pair<int, bool>> users;  // LEVEL of users 3, 4, ...; true = row marked deleted
  const char* message;
};

TEST(PermissionLevels, DeletingAnAssignedLevel) {
  const std::vector<LevelDeleteCase> cases = {
      {"a live user has it", 1, {{1, false}}, "Cannot Delete Security Level Assigned to User"},
      {"one of several users has it", 3, {{2, false}, {3, false}}, "Cannot Delete Security Level Assigned to User"},
      {"no user has it", 2, {{1, false}}, ""},
      {"only a user marked deleted has it", 1, {{1, true}}, ""},
      {"only the built-in users exist", 1, {}, ""},
  };
  for (const LevelDeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store store;
    TdmZR& dm = *store.dm;
    int id = 3;
    for (const auto& [level, deleted] : c.users)
      PlantRow(store.Kq("AGENTS.DBF"), {{"ID", id++}, {"NAME", QStringLiteral("u")}, {"LEVEL", level}, {"ACTIVE", true}}, deleted);
    data::DbfDataset& h = dm.tblSecLevels;
    h.Open();
    for (const char* name : {"one", "two", "three"}) {
      h.Append();
      Fill(h, {{"NAME", name}});
      h.Post();
    }
    dm.tblseclevelgrid.Open();
    ASSERT_TRUE(h.Locate(QStringLiteral("ID"), {c.level}));
    EXPECT_EQ(MessageOf([&] { h.Delete(); }), c.message);
    EXPECT_TRUE(h.active() && dm.tblseclevelgrid.active());
    EXPECT_EQ(dm.LKPtblSecLevels.active(), *c.message == 0);  // reopened with the others after the pack
    h.Refresh();
    EXPECT_EQ(h.Locate(QStringLiteral("ID"), {c.level}), *c.message != 0);
    // Deleted levels are gone from the file (packed), refused ones stay.
    EXPECT_EQ(FileRecordCount(store.Kq("SECLEVELS.DBF")), *c.message ? 3u : 2u);
    EXPECT_EQ(dm.tblseclevelgrid.RecordCount(), *c.message ? 3 : 2);
  }
}

}  // namespace
}  // namespace orv::store
