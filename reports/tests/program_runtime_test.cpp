// The program runtime: the one wiring of state, data module, progress, windows and modules.
// With its defaults it is a headless program (the mail engine's and run_report's) that runs a
// report end to end; what varies comes from its options; a bad start leaves nothing running.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <fstream>

#include "reports/core/export_file.h"
#include "reports/core/report_errors.h"
#include "reports/tests/report_harness.h"
#include "store/error.h"

namespace orv::reports::test {
namespace {

// Checks a day in the chain most tests here read.
constexpr int kChecksPerDay = 8;

void WriteSettings(const QString& folder, const std::string& text) {
  std::ofstream(QDir(folder).filePath(QStringLiteral("orvenstar.ini")).toStdString()) << text;
}

TEST(ProgramRuntime, ItsDefaultsRunAReportHeadless) {
  ChainFolder f(SmallChain(kChecksPerDay), /*withTemplates=*/true);
  ProgramRuntime runtime(f.folder);

  auto* progress = dynamic_cast<HeadlessProgress*>(&runtime.progress());
  ASSERT_NE(progress, nullptr);
  EXPECT_NE(dynamic_cast<HeadlessReportWindows*>(&runtime.windows()), nullptr);
  // One state, one data module, one context for every module.
  EXPECT_EQ(&runtime.dm().state, &runtime.state());
  EXPECT_EQ(&runtime.context().session, &runtime.state());
  EXPECT_EQ(&runtime.context().dm, &runtime.dm());
  EXPECT_EQ(&runtime.context().progress, &runtime.progress());
  for (const ReportKind& k : ReportKinds()) EXPECT_EQ(&runtime.Module(k.key).kind(), &k);
  EXPECT_EQ(runtime.context().paths.mailReports, QDir(f.folder).filePath(QStringLiteral("MailReports")));
  // The designer too works in the program's folder, not in the working folder (here the build's).
  EXPECT_EQ(runtime.context().paths.designerFolder, QDir(f.folder).filePath(QStringLiteral("OVReports")));
  EXPECT_EQ(runtime.Module(1).templatePath(), QDir(f.folder).filePath(QStringLiteral("OVReports/BranchSales.fr3")));
  EXPECT_TRUE(runtime.Module(1).templateProblem().isEmpty()) << runtime.Module(1).templateProblem().toStdString();

  const QDate from(2016, 11, 1), to(2017, 1, 31);
  CriteriaWriter criteria = runtime.Criteria();
  criteria.Clear();
  criteria.AddPeriod(from, to);
  criteria.AddFlag(QLatin1String(kCritZeroChecks), false);
  const QDateTime start(from, QTime(0, 0)), end(to, QTime(23, 59, 59, 999));
  runtime.Module(1).DisplayReport(false, kExportPdf, start, end, QStringLiteral("Weekly"));
  EXPECT_GT(QFileInfo(f.MailFile(QStringLiteral("Weekly.pdf"))).size(), 0);
  EXPECT_EQ(runtime.Module(1).tblData.RecordCount(), 6);
  EXPECT_EQ(progress->all().total(), 6);  // one part per branch
  EXPECT_EQ(progress->all().complete(), 6);
  EXPECT_GT(progress->eventPasses(), 0);
  EXPECT_FALSE(progress->shown());

  // No preview without windows; the refused run is cleaned up and the next one starts.
  EXPECT_THROW(runtime.Module(1).DisplayReport(true, kExportPdf, start, end, {}), ReportRunError);
  EXPECT_FALSE(progress->shown());
  EXPECT_FALSE(runtime.context().runUnderWay);
  runtime.Module(1).DisplayReport(false, kExportSpreadsheet, start, end, QStringLiteral("Weekly"));
  EXPECT_GT(QFileInfo(f.MailFile(QStringLiteral("Weekly.xls"))).size(), 0);
}

TEST(ProgramRuntime, TemplatesAndSettingsComeFromItsOptions) {
  ChainFolder f(SmallChain(kChecksPerDay), /*withTemplates=*/false);
  WriteSettings(f.folder, "[Tables]\nCtodFormat=MDY\n");
  {
    ProgramRuntime runtime(f.folder);
    EXPECT_EQ(runtime.dm().settings.ctodFormat, xb::CtodFormat::MDY);  // the program folder's file
    EXPECT_TRUE(runtime.Module(1).templateProblem().contains(QStringLiteral("is missing")));
  }
  RuntimeOptions options;
  options.templates = QStringLiteral(ORV_SOURCE_DIR "/reports/templates");
  options.settings = store::Settings{};
  ProgramRuntime runtime(f.folder, std::move(options));
  EXPECT_EQ(runtime.dm().settings.ctodFormat, xb::CtodFormat::DMY);  // the file is not read
  EXPECT_TRUE(runtime.Module(1).templateProblem().isEmpty()) << runtime.Module(1).templateProblem().toStdString();
  EXPECT_EQ(runtime.Module(1).templatePath(), QStringLiteral(ORV_SOURCE_DIR "/reports/templates/BranchSales.fr3"));
}

TEST(ProgramRuntime, AnUnusableSettingsFileFailsTheStartNamingTheKey) {
  ChainFolder f(SmallChain(kChecksPerDay), /*withTemplates=*/true);
  for (const auto& [text, key] : {std::pair{"[Tables]\nCtodFormat=DDMM\n", "Tables/CtodFormat"},
                                  std::pair{"[Tables]\nLockTimeoutMs=soon\n", "Tables/LockTimeoutMs"}}) {
    SCOPED_TRACE(key);
    WriteSettings(f.folder, text);
    RuntimeOptions options;  // the given windows and progress are freed with the failed start
    options.windows = std::make_unique<RecordingWindows>();
    options.progress = std::make_unique<HeadlessProgress>();
    try {
      ProgramRuntime runtime(f.folder, std::move(options));
      ADD_FAILURE() << "the runtime started";
    } catch (const store::StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace orv::reports::test
