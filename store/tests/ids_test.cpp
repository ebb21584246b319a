// New IDs never repeat one that a row (even one marked deleted) or a referring table still
// holds; recipients take the lowest free ID from 1 to 26 and their bit leaves every group.
#include "store/error.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

enum class Which { Agents, SecLevels, Groups, Recipients, FilterMaster, Task };

data::DbfDataset& Handle(TdmZR& dm, Which w) {
  switch (w) {
    case Which::Agents: return dm.tblAgents;
    case Which::SecLevels: return dm.tblSecLevels;
    case Which::Groups: return dm.tblRecipientGroups;
    case Which::Recipients: return dm.tblRecipients;
    case Which::FilterMaster: return dm.tblFilterMaster;
    case Which::Task: return dm.tblTask;
  }
  throw std::logic_error("handle");
}

// Appends one row with its required fields through the handle; returns its ID.
int AddRow(TdmZR& dm, Which w) {
  data::DbfDataset& h = Handle(dm, w);
  h.Append();
  switch (w) {
    case Which::Agents:
    case Which::SecLevels:
    case Which::Groups: Fill(h, {{"NAME", "row"}}); break;
    case Which::Recipients: Fill(h, {{"NAME", "row"}, {"EMAIL", "row@example.com"}}); break;
    case Which::FilterMaster: Fill(h, {{"FILTERNAME", "row"}}); break;
    case Which::Task: Fill(h, {{"TASKNAME", "row"}, {"RECGROUPID", 1}, {"EXPORTTYPE", 0}}); break;
  }
  h.Post();
  return h.FieldByName(QStringLiteral("ID")).AsInteger();
}

struct Step {
  enum Kind { Add, Delete, MarkDeleted, Plant } kind;
  int id = 0;                // Add: number of rows; Delete / MarkDeleted: the row's ID
  const char* file = "";     // Plant: a row straight into this file
  std::vector<std::pair<std::string, QVariant>> values = {};
};

// A recipient group with mask `mask`, planted straight into the file.
Step Group(int64_t mask) {
  return {Step::Plant, 0, "RecipientGroups.DBF", {{"ID", 1}, {"NAME", QStringLiteral("g")}, {"GUSERS", QVariant::fromValue<qlonglong>(mask)}}};
}

struct IdCase {
  const char* name;
  Which table;
  std::vector<Step> steps;
  int expectedId;                // 0: the append is refused with `refusal`
  const char* refusal = "";
  int64_t groupMaskAfter = -1;  // >= 0: GUsers of the first group after the steps and the new row
};

TEST(IdAllocation, AcrossDeleteAndPack) {
  const std::vector<IdCase> cases = {
      {"user after a middle row was deleted and packed", Which::Agents, {{Step::Add, 3}, {Step::Delete, 4}}, 6},
      {"user after the highest row was marked deleted but not packed", Which::Agents,
       {{Step::Add, 3}, {Step::MarkDeleted, 5}}, 6},
      {"level after a middle level was deleted and packed", Which::SecLevels, {{Step::Add, 3}, {Step::Delete, 2}}, 4},
      {"no level ID past 99: LEVEL holds two digits", Which::SecLevels,
       {{Step::Plant, 0, "SECLEVELS.DBF", {{"ID", 99}, {"NAME", QStringLiteral("top")}}}}, 0,
       "No permission level ID is left: a user's LEVEL holds two digits, so level IDs end at 99"},
      {"group whose deleted predecessor a task still names", Which::Groups,
       {{Step::Add, 3}, {Step::Delete, 3}, {Step::Plant, 0, "Task.DBF", {{"ID", 1}, {"TASKNAME", QStringLiteral("t")}, {"RECGROUPID", 3}}}},
       4},
      {"recipient takes the lowest free ID, and the deleted one's bit leaves the group", Which::Recipients,
       {{Step::Add, 3}, Group(2 + 4 + 8), {Step::Delete, 2}}, 2, "", 2 + 8},
      {"recipient ID of a row marked deleted is free again", Which::Recipients,
       {{Step::Add, 2}, {Step::MarkDeleted, 1}}, 1},
      {"a bit left in a group by an older program leaves it when its ID is given", Which::Recipients,
       {{Step::Add, 4}, Group(32 + 2)}, 5, "", 2},
      {"no recipient past 26: a group mask holds no other bit", Which::Recipients,
       [] {
         std::vector<Step> s;
         for (int id = 1; id <= 26; ++id)
           s.push_back({Step::Plant, 0, "Recipients.DBF", {{"ID", id}, {"NAME", QStringLiteral("r")}, {"EMAIL", QStringLiteral("e")}}});
         return s;
       }(),
       0, "No recipient ID is left: a group's mask holds recipients 1 to 26 only, and all 26 exist"},
      {"saved filter above the IDs its detail rows and tasks name", Which::FilterMaster,
       {{Step::Add, 2},
        {Step::Plant, 0, "FiltersDetail.DBF", {{"ID", 5}, {"FILTERNAME", QStringLiteral("Date:")}}},
        {Step::Plant, 0, "TaskReports.DBF", {{"TASKID", 1}, {"FILTERID", 4}}}},
       6},
      {"task after a deleted task (marked only) keeps clear of its TaskReports rows", Which::Task,
       {{Step::Add, 2}, {Step::MarkDeleted, 2}, {Step::Plant, 0, "TaskReports.DBF", {{"TASKID", 9}, {"FILTERID", 1}}}}, 10},
      {"no task ID past 9999", Which::Task, {{Step::Plant, 0, "Task.DBF", {{"ID", 9999}, {"TASKNAME", QStringLiteral("t")}}}}, 0,
       "No task ID is left: Task.DBF has used every ID up to 9999"},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store store;
    TdmZR& dm = *store.dm;
    data::DbfDataset& h = Handle(dm, c.table);
    h.Open();
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Add:
          for (int i = 0; i < s.id; ++i) AddRow(dm, c.table);
          break;
        case Step::Delete:
          ASSERT_TRUE(h.Locate(QStringLiteral("ID"), {s.id}));
          h.Delete();
          ASSERT_TRUE(h.active());
          EXPECT_FALSE(dm.HasPendingPack(h));
          EXPECT_EQ(h.table()->RecordCount(), static_cast<uint32_t>(h.RecordCount()));  // packed
          break;
        case Step::MarkDeleted:
          MarkDeletedById(h.path(), s.id);
          h.Refresh();
          break;
        case Step::Plant: PlantRow(store.Kq(s.file), s.values); break;
      }
    }
    h.Refresh();
    if (c.expectedId == 0) {
      EXPECT_EQ(MessageOf([&] { h.Append(); }), c.refusal);
      EXPECT_EQ(h.state(), data::DatasetState::Browse);
    } else {
      EXPECT_EQ(AddRow(dm, c.table), c.expectedId);
    }
    if (c.groupMaskAfter >= 0) {
      auto groups = xb::Table::Open(store.Kq("RecipientGroups.DBF"), xb::OpenMode::ReadOnly);
      EXPECT_EQ(xb::GetInteger(groups->ReadRecord(1), groups->fields()[2]), c.groupMaskAfter);
    }
    h.Close();
  }
}

}  // namespace
}  // namespace orv::store
