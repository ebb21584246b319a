// The error files: message on line 1, task name on line 2, CRLF, one per task, replaced by each
// failing run of the task and marked past by its next success.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/engine_error.h"
#include "engine/error_file.h"
#include "mail/tests/test_support.h"
#include "testsupport/temp_folder.h"

namespace orv::engine {
namespace {

namespace fs = std::filesystem;

TEST(ErrorFile, HoldsTheMessageAndTheTaskNameAndIsReplacedOnlyByItsOwnTask) {
  testsupport::TempFolder dir;
  const QString folder = QString::fromStdString(dir.path().string());
  const fs::path errors = dir.path() / "OVReportsEngineErrors";
  WriteErrorFile(folder, QStringLiteral("first failure, a rather long one"), QStringLiteral("daily é"));
  WriteErrorFile(folder, QStringLiteral("the SMTP server said:\r\n550 no\nsuch user"), QStringLiteral("daily é"));
  WriteErrorFile(folder, QStringLiteral("weekly's own failure"), QStringLiteral("weekly"));
  WriteErrorFile(folder, QStringLiteral("no task name yet"), QString());
  struct Case {
    const char* task;
    fs::path file;
    const char* text;
  } cases[] = {{"daily é", errors / "daily+%C3%A9" / "ReprtError.txt", "the SMTP server said: 550 no such user\r\ndaily \xC3\xA9\r\n"},
               {"weekly", errors / "weekly" / "ReprtError.txt", "weekly's own failure\r\nweekly\r\n"},
               {"", errors / "ReprtError.txt", "no task name yet\r\n\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    EXPECT_EQ(ErrorFilePath(folder, QString::fromUtf8(c.task)).toStdString(), c.file.string());
    EXPECT_EQ(mail::testing::ReadFile(c.file), c.text);
    // Nothing but the file is left in its folder (the temporary file was renamed).
    const auto files = std::count_if(fs::directory_iterator(c.file.parent_path()), fs::directory_iterator(),
                                     [](const fs::directory_entry& e) { return e.is_regular_file(); });
    EXPECT_EQ(files, 1);
  }
}

TEST(ErrorFile, ASuccessMarksOnlyItsOwnTasksErrorAsPast) {
  testsupport::TempFolder dir;
  const QString folder = QString::fromStdString(dir.path().string());
  MarkErrorPast(folder, QStringLiteral("weekly"));  // nothing on record: nothing to do
  WriteErrorFile(folder, QStringLiteral("old failure"), QStringLiteral("weekly"));
  WriteErrorFile(folder, QStringLiteral("other failure"), QStringLiteral("daily"));
  MarkErrorPast(folder, QStringLiteral("weekly"));
  EXPECT_FALSE(fs::exists(ErrorFilePath(folder, QStringLiteral("weekly")).toStdString()));
  EXPECT_EQ(mail::testing::ReadFile(PastErrorFilePath(folder, QStringLiteral("weekly")).toStdString()), "old failure\r\nweekly\r\n");
  EXPECT_EQ(mail::testing::ReadFile(ErrorFilePath(folder, QStringLiteral("daily")).toStdString()), "other failure\r\ndaily\r\n");
  // A later failure and success: the past file is the latest past error.
  WriteErrorFile(folder, QStringLiteral("newer failure"), QStringLiteral("weekly"));
  MarkErrorPast(folder, QStringLiteral("weekly"));
  EXPECT_EQ(mail::testing::ReadFile(PastErrorFilePath(folder, QStringLiteral("weekly")).toStdString()), "newer failure\r\nweekly\r\n");
}

TEST(ErrorFile, ThatCannotBeWrittenIsAnError) {
  testsupport::TempFolder dir;
  mail::testing::WriteFile(dir.path() / "OVReportsEngineErrors", "a file where the folder should be");
  EXPECT_THROW(WriteErrorFile(QString::fromStdString(dir.path().string()), QStringLiteral("x"), QStringLiteral("y")),
               EngineError);
}

}  // namespace
}  // namespace orv::engine
