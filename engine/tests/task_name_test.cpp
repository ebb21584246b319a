// A task is found by its name whatever blanks surround the stored name and whatever the case of
// its letters, in any script; never by a part of its name.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "engine/task_mailing.h"
#include "mail/tests/test_support.h"
#include "testsupport/temp_folder.h"
#include "store/common.h"
#include "store/data_store.h"
#include "store/dm_zr.h"
#include "store/settings.h"

namespace orv::engine {
namespace {

struct NameCase {
  const char* stored;  // TASKNAME as the console stored it (UTF-8)
  const char* wanted;  // the task name of the command line (lower case)
  bool matches;
};

const std::vector<NameCase> kNameCases = {
    {"weekly", "weekly", true},
    {" Weekly ", "weekly", true},
    {"WEEKLY", "weekly", true},
    {"   wEEkly", "weekly", true},
    {"\xc3\x9c" "bung", "\xc3\xbc" "bung", true},           // "Übung" named as "übung"
    {" \xc3\x89T\xc3\x89 ", "\xc3\xa9t\xc3\xa9", true},     // " ÉTÉ " named as "été"
    {"weekly report", "weekly", false},
    {"weekly", "week", false},
    {"week", "weekly", false},
    {"weekly", "weekly2", false},
    {"", "weekly", false},
    {"Wee kly", "weekly", false},
};

TEST(TaskName, TrimmedAndComparedWithoutCase) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.wanted);
    EXPECT_EQ(TaskNameMatches(QString::fromUtf8(c.stored), QString::fromUtf8(c.wanted)), c.matches);
  }
}

// The stored names of the table above as rows of Task.DBF: FindTaskRows returns exactly the
// rows of a name, in record order.
TEST(TaskName, FindTaskRowsSelectsTheMatchingRowsOfTheTable) {
  testsupport::TempFolder dir;
  const QString folder = QString::fromStdString(dir.path().string());
  store::Common state;
  store::TdmZR dm(folder, state, store::Settings{});
  store::PrepareDataStore(dm, folder);
  data::DbfDataset& tasks = dm.tblTask;
  tasks.Open();
  std::vector<int> ids;
  for (const NameCase& c : kNameCases) {
    tasks.Append();
    // An empty name cannot be posted; a blank-only one stands for it.
    tasks.FieldByName(QStringLiteral("TASKNAME")).SetAsString(*c.stored ? QString::fromUtf8(c.stored) : QStringLiteral(" x"));
    tasks.FieldByName(QStringLiteral("RECGROUPID")).SetAsInteger(1);
    tasks.FieldByName(QStringLiteral("EXPORTTYPE")).SetAsInteger(0);
    tasks.Post();
    ids.push_back(tasks.FieldByName(QStringLiteral("ID")).AsInteger());
  }
  tasks.Close();

  // Rows by their index in kNameCases.
  struct Lookup {
    QString wanted;
    std::vector<size_t> rows;
  };
  for (const Lookup& l : {Lookup{QStringLiteral("weekly"), {0, 1, 2, 3, 7, 9}}, Lookup{QStringLiteral("week"), {8}},
                          Lookup{QString::fromUtf8("\xc3\xbc" "bung"), {4}}, Lookup{QString::fromUtf8("\xc3\xa9t\xc3\xa9"), {5}},
                          Lookup{QStringLiteral("weekly report"), {6}}, Lookup{QStringLiteral("nothing"), {}}}) {
    SCOPED_TRACE(l.wanted.toStdString());
    std::vector<int> expected;
    for (size_t row : l.rows) expected.push_back(ids[row]);
    std::vector<int> found;
    for (const TaskRow& row : FindTaskRows(dm, l.wanted)) found.push_back(row.id);
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
}  // namespace orv::engine
