// The error file: message on line 1, task name on line 2, CRLF, replaced by each failing run.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_error.h"
#include "engine/error_file.h"
#include "mail/tests/test_support.h"
#include "testsupport/temp_folder.h"

namespace orv::engine {
namespace {

namespace fs = std::filesystem;

TEST(ErrorFile, HoldsTheMessageAndTheTaskNameAndIsReplaced) {
  testsupport::TempFolder dir;
  const QString folder = QString::fromStdString(dir.path().string());
  WriteErrorFile(folder, QStringLiteral("first failure, a rather long one"), QStringLiteral("weekly"));
  WriteErrorFile(folder, QStringLiteral("the SMTP server said:\r\n550 no\nsuch user"), QStringLiteral("daily é"));
  EXPECT_EQ(ErrorFilePath(folder).toStdString(), (dir.path() / "OVReportsEngineErrors" / "ReprtError.txt").string());
  EXPECT_EQ(mail::testing::ReadFile(dir.path() / "OVReportsEngineErrors" / "ReprtError.txt"),
            "the SMTP server said: 550 no such user\r\ndaily \xC3\xA9\r\n");
  WriteErrorFile(folder, QStringLiteral("no task name yet"), QString());
  EXPECT_EQ(mail::testing::ReadFile(dir.path() / "OVReportsEngineErrors" / "ReprtError.txt"), "no task name yet\r\n\r\n");
  // Nothing but the file is left in the folder (the temporary file was renamed).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "OVReportsEngineErrors"), fs::directory_iterator()), 1);
}

TEST(ErrorFile, ThatCannotBeWrittenIsAnError) {
  testsupport::TempFolder dir;
  mail::testing::WriteFile(dir.path() / "OVReportsEngineErrors", "a file where the folder should be");
  EXPECT_THROW(WriteErrorFile(QString::fromStdString(dir.path().string()), QStringLiteral("x"), QStringLiteral("y")),
               EngineError);
}

}  // namespace
}  // namespace orv::engine
