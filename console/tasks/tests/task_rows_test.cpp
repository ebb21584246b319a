// The task rows as an independent reader (python3-dbfread) sees them after each change.
#include "console/tasks/task_rows.h"

#include <gtest/gtest.h>

#include <QDir>

#include "store/common.h"
#include "store/data_store.h"
#include "store/dm_zr.h"
#include "store/settings.h"
#include "testsupport/readers.h"
#include "testsupport/temp_folder.h"

namespace orv::console {
namespace {

// Each test gets its own fixture. tmp_ is declared before state_ and dm_, so the folder exists
// before dm_ is built over tmp_.qpath(); reordering these members would hand dm_ a path that is
// not yet set up.
class TaskRowsTest : public ::testing::Test {
 protected:
  // PrepareDataStore lays out the store in the fresh folder, so every test starts with an empty
  // Task.DBF and TaskReports.DBF, as the checks on empty row lists rely on.
  TaskRowsTest() : dm_(tmp_.qpath(), state_, store::Settings{}) { store::PrepareDataStore(dm_, tmp_.qpath()); }

  // The live rows of a KQDB table as python3-dbfread reads them: one line per row, fields
  // joined by "|".
  std::vector<std::string> Rows(const char* table, const char* fields) {
    return testsupport::ReadDbfRows(tmp_.path() / "KQDB" / table, fields);
  }
  // The id and name are left 0 and empty because SaveTask fills both itself: the name as stored
  // (lower case) and the ID from the new-record event.
  TaskRecord Task(int group, int exportType, const char* comment) { return TaskRecord{0, {}, group, exportType, QString::fromUtf8(comment)}; }

  testsupport::TempFolder tmp_;
  store::Common state_;
  store::TdmZR dm_;
  // The default filter pair used by most saves: saved filter 3 "Sales" and 7 "Items".
  const std::vector<SavedFilterRef> salesAndItems_{{3, QStringLiteral("Sales")}, {7, QStringLiteral("Items")}};
};

TEST_F(TaskRowsTest, SavingANameAgainReplacesItsRowsInsteadOfAddingASecondSet) {
  // The name comes back lower-cased, as StoredTaskName stores it.
  const TaskRecord first = SaveTask(dm_, QStringLiteral("Weekly Report"), Task(1, 1, "first"), salesAndItems_);
  EXPECT_EQ(first.name, QStringLiteral("weekly report"));
  // An unrelated task whose rows must survive the resave of "weekly report" untouched.
  SaveTask(dm_, QStringLiteral("monthly"), Task(2, 0, "other"), {{3, QStringLiteral("Sales")}});
  // "WEEKLY report" matches the earlier row in any case, so FindTasks yields one earlier row,
  // which SwitchTaskRow gives the new key; the report rows of first.id are then deleted.
  const TaskRecord second = SaveTask(dm_, QStringLiteral("WEEKLY report"), Task(2, 0, "second"), {{7, QStringLiteral("Items")}});
  EXPECT_NE(second.id, first.id);
  // The earlier row took the new key in its place: one record write switched the task.
  EXPECT_EQ(Rows("Task.DBF", "ID,TASKNAME,RECGROUPID,EXPORTTYPE,COMMENT"),
            (std::vector<std::string>{std::to_string(second.id) + "|weekly report|2|0|second", "2|monthly|2|0|other"}));
  // Only the monthly task's Sales row and the new Items row remain; both of the first save's
  // report rows are gone.
  EXPECT_EQ(Rows("TaskReports.DBF", "TASKID,FILTERID,FILTERNAME"),
            (std::vector<std::string>{"2|3|Sales", std::to_string(second.id) + "|7|Items"}));
  // Blanks around the name and a different case still find exactly the one row.
  ASSERT_EQ(FindTasks(dm_, QStringLiteral(" Weekly Report ")).size(), 1u);
  EXPECT_EQ(TaskFilters(dm_, second.id), (std::vector<SavedFilterRef>{{7, QStringLiteral("Items")}}));
}

TEST_F(TaskRowsTest, RefusedTasksWriteNothing) {
  const struct {
    const char* what;
    QString name;
    TaskRecord task;
    std::vector<SavedFilterRef> filters;
    const char* message;
  } cases[] = {
      {"no saved filter", QStringLiteral("weekly"), Task(1, 0, "c"), {}, "at least one saved report"},
      {"name longer than the field", QString(31, QLatin1Char('x')), Task(1, 0, "c"), salesAndItems_, "longer than 30"},
      {"no recipient group", QStringLiteral("weekly"), Task(0, 0, "c"), salesAndItems_, "Must Select Recipient Group"},
      {"blank name", QStringLiteral("   "), Task(1, 0, "c"), salesAndItems_, "Must Enter Task Name"},
      {"no export type", QStringLiteral("weekly"), Task(1, -1, "c"), salesAndItems_, "Must Select Export Type"},
  };
  // The check alone and the save refuse alike, with the same message.
  for (const auto& c : cases) {
    // Each case runs once through CheckTask and once through SaveTask, so the two cannot drift
    // apart in what they refuse.
    for (const bool save : {false, true}) {
      try {
        if (save)
          SaveTask(dm_, c.name, c.task, c.filters);
        else
          CheckTask(dm_, c.name, c.task, c.filters);
        // Reached only when neither call threw.
        ADD_FAILURE() << c.what << ": passed, save " << save;
      } catch (const std::exception& e) {
        // A substring match, because the length message also carries the name itself.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      }
    }
  }
  // A task that passes the check is still not written by it.
  CheckTask(dm_, QStringLiteral("weekly"), Task(1, 1, "c"), salesAndItems_);
  // After five refused saves and one passing check, no row exists: CheckTask appends and cancels,
  // and every refusal throws before AppendFilters.
  EXPECT_TRUE(Rows("Task.DBF", "ID").empty());
  EXPECT_TRUE(Rows("TaskReports.DBF", "TASKID").empty());
  // Exactly 30 characters fits and is saved whole.
  EXPECT_EQ(SaveTask(dm_, QString(30, QLatin1Char('x')), Task(1, 0, "c"), salesAndItems_).name.size(), 30);
}

TEST_F(TaskRowsTest, DeletingATaskDeletesEveryRowOfItsNameAndTheirReports) {
  // Two rows of one name, as an older console left them next to each other.
  const TaskRecord a = SaveTask(dm_, QStringLiteral("weekly"), Task(1, 0, "a"), salesAndItems_);
  const TaskRecord other = SaveTask(dm_, QStringLiteral("weekly two"), Task(1, 0, "o"), {{3, QStringLiteral("Sales")}});
  // The twin is written straight through the table, bypassing SaveTask, so a second "Weekly" row
  // exists beside the first; its ID is read back after Post.
  dm_.tblTask.Open();
  dm_.tblTask.Append();
  dm_.tblTask.FieldByName(QStringLiteral("TASKNAME")).SetAsString(QStringLiteral("Weekly"));
  dm_.tblTask.FieldByName(QStringLiteral("RECGROUPID")).SetAsInteger(1);
  dm_.tblTask.FieldByName(QStringLiteral("EXPORTTYPE")).SetAsInteger(1);
  dm_.tblTask.Post();
  const int twin = dm_.tblTask.FieldByName(QStringLiteral("ID")).AsInteger();
  dm_.tblTask.Close();
  // This gives the twin report rows under a new key, so the local twin no longer names its row;
  // DeleteTask finds rows by name and does not need it.
  ReplaceTaskFilters(dm_, twin, {{7, QStringLiteral("Items")}});

  // Two rows go: the saved "weekly" and the mixed-case twin. "weekly two" does not match and
  // stays.
  EXPECT_EQ(DeleteTask(dm_, QStringLiteral("WEEKLY")), 2);
  EXPECT_EQ(Rows("Task.DBF", "ID,TASKNAME"), (std::vector<std::string>{std::to_string(other.id) + "|weekly two"}));
  EXPECT_EQ(Rows("TaskReports.DBF", "TASKID,FILTERID"), (std::vector<std::string>{std::to_string(other.id) + "|3"}));
  // With no row left of that name, a second delete finds nothing and returns 0.
  EXPECT_EQ(DeleteTask(dm_, QStringLiteral("weekly")), 0);
  (void)a;
}

TEST_F(TaskRowsTest, ReplacingFiltersKeepsOtherTasksAndNeverEmptiesATask) {
  const TaskRecord t = SaveTask(dm_, QStringLiteral("weekly"), Task(1, 0, "c"), salesAndItems_);
  const TaskRecord u = SaveTask(dm_, QStringLiteral("daily"), Task(1, 0, "c"), {{3, QStringLiteral("Sales")}});
  // The task row takes a new key with its new report rows; the old key names nothing.
  const int replaced = ReplaceTaskFilters(dm_, t.id, {{7, QStringLiteral("Items")}, {9, QStringLiteral("Refunds")}});
  // ReplaceTaskRow gets a fresh key from the new-record event, so the old key names no report rows
  // afterwards.
  EXPECT_NE(replaced, t.id);
  EXPECT_TRUE(TaskFilters(dm_, t.id).empty());
  EXPECT_EQ(TaskFilters(dm_, replaced), (std::vector<SavedFilterRef>{{7, QStringLiteral("Items")}, {9, QStringLiteral("Refunds")}}));
  EXPECT_EQ(TaskFilters(dm_, u.id), (std::vector<SavedFilterRef>{{3, QStringLiteral("Sales")}}));
  // An empty filter list throws before the lock or any write, so both report rows remain.
  EXPECT_THROW(ReplaceTaskFilters(dm_, replaced, {}), std::runtime_error);
  EXPECT_EQ(TaskFilters(dm_, replaced).size(), 2u);
  // The four-argument overload edits the row in place with no new key, so the row order of
  // Task.DBF is unchanged.
  UpdateTask(dm_, replaced, 2, QStringLiteral("new comment"));
  EXPECT_EQ(Rows("Task.DBF", "TASKNAME,RECGROUPID,COMMENT"),
            (std::vector<std::string>{"weekly|2|new comment", "daily|1|c"}));
}

}  // namespace
}  // namespace orv::console
