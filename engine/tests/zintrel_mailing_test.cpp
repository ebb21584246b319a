// zintrel run end to end against a real SMTP server: the command line, task rows, recipients,
// the message and its attachments, and the reports inside them checked against the ledger.
#include <sys/stat.h>

#include <QLocale>

#include "engine/tests/zintrel_fixture.h"
#include "reports/filters/criteria_dates.h"
#include "reports/filters/selection_block.h"
#include "store/smtp_secret.h"

namespace orv::engine::testing {
namespace {

// Dollars with two decimals from cents, by dividing by 100.0; QString::number ignores the locale,
// so 123456 gives "1234.56" even under de_DE.
QString Money(int64_t cents) { return QString::number(cents / 100.0, 'f', 2); }

// The report's numbers hold each expected branch total, the grand total and the check count.
void ExpectTotals(const SheetCells& cells, const std::map<int, reports::test::ExpectedBranch>& expected) {
  // With an empty map the grand total and check count would both be 0, and the checks below could
  // pass on any sheet that shows "0.00".
  ASSERT_FALSE(expected.empty());
  int64_t grand = 0;
  int trans = 0;
  // Each branch total must appear on its own, while the grand total and the check count add up
  // over the same branches.
  for (const auto& [est, e] : expected) {
    EXPECT_TRUE(cells.numbers.contains(Money(e.total))) << "branch " << est << " total " << Money(e.total).toStdString();
    grand += e.total;
    trans += e.trans;
  }
  EXPECT_TRUE(cells.numbers.contains(Money(grand))) << "grand total " << Money(grand).toStdString() << " in "
                                                    << cells.numbers.join(u' ').toStdString();
  // The check count is printed like an amount, so 37 checks are looked for as "37.00".
  EXPECT_TRUE(cells.numbers.contains(QStringLiteral("%1.00").arg(trans))) << "checks " << trans;
}

// The period as a saved filter stores it in its Date: criterion.
QString Period(const QDate& from, const QDate& to) { return reports::CriteriaDateText(from, to); }
// The period as the report's Selection block prints it.
QString PrintedPeriod(const QDate& from, const QDate& to) {
  // Built from the report's own format constants rather than any locale, so the expected text
  // stays the same under the de_DE run below.
  const QString form = QLatin1String(reports::kSelectionDateFormat);
  return from.toString(form) + QLatin1String(reports::kCriteriaDateSeparator) + to.toString(form);
}

// One task with three report lines sends one mail with three attachments, in the order of the
// lines; each sheet is checked against the ledger for its own period, companies and branches.
TEST_F(ZintrelTest, TaskWithThreeSavedFiltersOverTheDemoChainArrivesAsOneMail) {
  // The demo's 2 companies and 4 branches, over the run day's three months and the next one.
  orv::chain::ChainOptions chain;
  // If the run day's month were 5, the chain would hold data for months 3 through 6.
  const QDate today = kRunDay;
  chain.from = {today.addMonths(-2).year(), today.addMonths(-2).month()};
  chain.to = {today.addMonths(1).year(), today.addMonths(1).month()};
  chain.checksPerDay = 6;
  SetUpInstall(chain);
  auto& server = StartServer();

  // Recipients 1, 3 and 5 are in the group's mask (2 + 8 + 16 + 32); 4 is too, but deleted.
  install_->AddRecipient(1, QStringLiteral("Ann Example"), QStringLiteral("ann@example.test"));
  install_->AddRecipient(2, QStringLiteral("Bob Example"), QStringLiteral("bob@example.test"));
  install_->AddRecipient(4, QStringLiteral("Dan Gone"), QStringLiteral("dan@example.test"), /*deleted=*/true);
  install_->AddRecipient(3, QStringLiteral("Cléo Exemple"), QStringLiteral("cleo@example.test"));
  install_->AddRecipient(5, QStringLiteral("Eve Example"), QStringLiteral("eve@example.test"));
  // The mask sets bits 1, 3, 4 and 5, so recipient 2 (bit 2, value 4) is left out. Recipient 4 is
  // added before 3, but the RCPT order below is by ID: Ann, Cléo, Eve.
  install_->AddGroup(7, QStringLiteral("Managers"), 2 + 8 + 16 + 32);

  // The manual range runs from the first day of the month two months back through its tenth day
  // (addDays(9)).
  const QDate twoBack = Month(2, today).first;
  const QDate manualTo = twoBack.addDays(9);
  // A manual range for company 1, then two relative ranges without that restriction: nothing of
  // one saved filter may reach the next.
  install_->AddSavedFilter(11, QStringLiteral("Company One Manual"), 1,
                           BranchSalesCriteria(QStringLiteral("0"), Period(twoBack, manualTo),
                                               QStringLiteral("1"), QString()));
  // The stored Date: text is from 2000 and must be ignored; range code 5 decides the period, and
  // the list keeps branches 2 and 3 only.
  std::vector<Criterion> current = BranchSalesCriteria(QStringLiteral("5"), QStringLiteral("01/01/2000 - 02/01/2000"),
                                                       QString(), QStringLiteral("2,3"), /*zeroChecks=*/true);
  current.insert(current.begin(), {QStringLiteral("DateRangID3:"), QStringLiteral("1")});  // DateRangID: wins
  install_->AddSavedFilter(12, QStringLiteral("This Month Two Branches"), 1, current);
  install_->AddSavedFilter(10, QStringLiteral("Last Month"), 1,
                           BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("01/01/2000 - 02/01/2000")));
  // Accented letters and an en dash, so the body must come through the mail encoding unchanged
  // (checked below).
  const QString comment = QStringLiteral("Crème brûlée figures – see the attached reports");
  // The task is stored as "monthly" but run below as "Monthly"; the name matches regardless of
  // case.
  install_->AddTask(3, QStringLiteral("monthly"), 7, 0, comment);
  install_->AddTaskReport(3, 11, QStringLiteral("Company One Manual"));
  install_->AddTaskReport(3, 12, QStringLiteral("This Month Two Branches"));
  install_->AddTaskReport(3, 10, QStringLiteral("Last Month"));

  // Run under a locale whose short dates differ from the C locale's; the saved and the
  // printed dates must not follow it.
  const RunResult run = install_->Run({QStringLiteral("/TaskName=Monthly")}, QStringLiteral("de_DE.UTF-8"));
  ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  // The relative periods are worked out from the day the engine reports, which must be the fixed
  // run day.
  const QDate day = RunDay(run);
  ASSERT_TRUE(day.isValid()) << run.stderrText.toStdString();
  EXPECT_EQ(day, kRunDay);
  const auto [lastFrom, lastTo] = Month(1, day);
  const auto [thisFrom, thisTo] = Month(0, day);
  // A run that mails everything leaves no error file behind.
  EXPECT_TRUE(install_->CurrentErrorFiles().empty());
  EXPECT_EQ(server.Connections(), 1);
  ASSERT_EQ(server.Messages().size(), 1u) << run.stderrText.toStdString();

  const Received mail = ReadReceived(server.Messages()[0]);
  EXPECT_EQ(mail.subject, "monthly");
  // The sender shows as display name and address separated by a tab; here both are kSender.
  EXPECT_EQ(mail.from, std::string(kSender) + "\t" + kSender);
  EXPECT_EQ(mail.body, comment.toStdString());
  EXPECT_EQ(mail.rcptTo, (std::vector<std::string>{"ann@example.test", "cleo@example.test", "eve@example.test"}));
  // Display names come back decoded, so "Cléo Exemple" must survive the header encoding.
  EXPECT_EQ(mail.to, (std::vector<std::string>{"Ann Example\tann@example.test", "Cléo Exemple\tcleo@example.test",
                                               "Eve Example\teve@example.test"}));
  EXPECT_EQ(mail.defects, "");
  ASSERT_EQ(mail.attachments.size(), 3u);
  // Attachments follow the task's report lines (saved filters 11, 12, 10), not the saved filter
  // IDs; each is named after its line and given the .xls extension.
  const char* names[] = {"Company One Manual.xls", "This Month Two Branches.xls", "Last Month.xls"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(mail.attachments[i].name, names[i]);
    EXPECT_EQ(mail.attachments[i].type, "application/vnd.ms-excel");
    // The bytes sent must match the file the export left in the mail report folder.
    EXPECT_EQ(mail.attachments[i].bytes, ReadBytes(install_->MailReport(names[i])));
  }

  const auto& branches = install_->chain().plan.branches;
  // Returns an empty string for an establishment number no branch has.
  auto nameOf = [&](int est) {
    for (const auto& b : branches)
      if (b.estNo == est) return QString::fromStdString(b.name);
    return QString();
  };
  {
    SCOPED_TRACE("manual range, company 1");
    const SheetCells cells = ReadXls(install_->MailReport(names[0]));
    // The manual range keeps only the branches whose company number is 1.
    ExpectTotals(cells, Expected(twoBack, manualTo, false, [](const auto& b) { return b.cenNo == 1; }));
    EXPECT_TRUE(cells.texts.contains(PrintedPeriod(twoBack, manualTo))) << cells.texts.join(u'|').toStdString();
    for (const auto& b : branches) {
      // Names of the other company's branches must be absent, which shows the company restriction
      // took effect.
      if (b.cenNo != 1) {
        EXPECT_FALSE(cells.texts.contains(QString::fromStdString(b.name))) << b.name;
      }
    }
  }
  {
    SCOPED_TRACE("current month, branches 2 and 3, zero checks");
    const SheetCells cells = ReadXls(install_->MailReport(names[1]));
    // Zero checks are counted in this sheet only, and only branches 2 and 3 are included.
    ExpectTotals(cells, Expected(thisFrom, thisTo, true, [](const auto& b) { return b.estNo == 2 || b.estNo == 3; }));
    EXPECT_TRUE(cells.texts.contains(PrintedPeriod(thisFrom, thisTo)));
    for (int est : {1, 4}) EXPECT_FALSE(cells.texts.contains(nameOf(est))) << est;
  }
  {
    SCOPED_TRACE("last month, every branch");
    const SheetCells cells = ReadXls(install_->MailReport(names[2]));
    // The last saved filter has no company or branch restriction, so any restriction carried over
    // from the earlier lines would show up here.
    ExpectTotals(cells, Expected(lastFrom, lastTo, false, [](const auto&) { return true; }));
    EXPECT_TRUE(cells.texts.contains(PrintedPeriod(lastFrom, lastTo)));
    for (int est : {1, 2, 3, 4}) EXPECT_TRUE(cells.texts.contains(nameOf(est))) << est;
    // The stored 2000 dates must appear nowhere; range code 6 alone sets the printed period.
    EXPECT_FALSE(cells.texts.join(u' ').contains(QStringLiteral("2000")));
  }
  // Nothing went over the wire before TLS.
  for (const char* verb : {"AUTH", "MAIL", "RCPT", "DATA"}) EXPECT_FALSE(server.SawBeforeTls(verb)) << verb;
}

// Rows 1 and 4 share the name "weekly", so each gets its own session and mail. "weekly report" is
// a different name, and row 3 is deleted.
TEST_F(ZintrelTest, TwoTaskRowsOfOneNameGiveTwoSessionsAndTwoMails) {
  SetUpInstall();
  auto& server = StartServer();
  // Recipient 0 is addressed by mask 1, recipient 3 by mask 8.
  install_->AddRecipient(0, QStringLiteral("Zero"), QStringLiteral("zero@example.test"));
  install_->AddRecipient(3, QStringLiteral("Three"), QStringLiteral("three@example.test"));
  install_->AddGroup(1, QStringLiteral("Zero only"), 1);
  install_->AddGroup(2, QStringLiteral("Three only"), 8);
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  install_->AddTask(1, QStringLiteral("weekly"), 1, 0, QStringLiteral("first row"));
  install_->AddTask(2, QStringLiteral("weekly report"), 1, 0, QStringLiteral("another task"));
  install_->AddTask(3, QStringLiteral("weekly"), 1, 0, QStringLiteral("a deleted row"), /*deleted=*/true);
  // Export type 1 gives a PDF attachment, where row 1's type 0 gave .xls.
  install_->AddTask(4, QStringLiteral("weekly"), 2, 1, QStringLiteral("second row"));
  for (int task : {1, 2, 3, 4}) install_->AddTaskReport(task, 1, QStringLiteral("Sales"));

  const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
  ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  // One SMTP connection for each matching task row.
  EXPECT_EQ(server.Connections(), 2);
  ASSERT_EQ(server.Messages().size(), 2u);
  const Received first = ReadReceived(server.Messages()[0]);
  const Received second = ReadReceived(server.Messages()[1]);
  EXPECT_EQ(first.body, "first row");
  EXPECT_EQ(first.rcptTo, std::vector<std::string>{"zero@example.test"});
  ASSERT_EQ(first.attachments.size(), 1u);
  EXPECT_EQ(first.attachments[0].name, "Sales.xls");
  EXPECT_EQ(second.body, "second row");
  EXPECT_EQ(second.rcptTo, std::vector<std::string>{"three@example.test"});
  // The subject is the task's name.
  EXPECT_EQ(second.subject, "weekly");
  ASSERT_EQ(second.attachments.size(), 1u);
  EXPECT_EQ(second.attachments[0].name, "Sales.pdf");
  EXPECT_EQ(second.attachments[0].type, "application/pdf");
  EXPECT_EQ(second.attachments[0].bytes, ReadBytes(install_->MailReport("Sales.pdf")));

  const QDate day = RunDay(run);
  ASSERT_TRUE(day.isValid()) << run.stderrText.toStdString();
  const auto [from, to] = Month(1, day);
  int64_t grand = 0;
  for (const auto& [est, e] : Expected(from, to, false, [](const auto&) { return true; })) grand += e.total;
  // A grand total of zero would make the PDF check below prove nothing.
  ASSERT_NE(grand, 0);
  const QString pdf = ReadPdfText(install_->MailReport("Sales.pdf"));
  // US English output includes group separators, so 123456 cents is looked for as "1,234.56".
  EXPECT_TRUE(pdf.contains(QLocale(QLocale::English, QLocale::UnitedStates).toString(grand / 100.0, 'f', 2))) << pdf.toStdString();
}

// Two tasks whose saved filters both export as "Sales", one for each branch, started at the same
// moment (three times over). The weekly task exports "Sales" first and mails last, the monthly
// task exports it in between: without the installation lock the weekly mail would carry the
// monthly run's file. Each mail must carry the file its own run exported.
TEST_F(ZintrelTest, RunsAtOnceNeverMailEachOthersFiles) {
  SetUpInstall();
  auto& server = StartServer();
  // Only branches that hold data can tell the two runs apart; the chain must have exactly two.
  std::vector<const orv::chain::BranchPlan*> branches;
  for (const auto& b : install_->chain().plan.branches)
    if (b.state == orv::chain::BranchState::Data) branches.push_back(&b);
  ASSERT_EQ(branches.size(), 2u);
  install_->AddRecipient(1, QStringLiteral("Ann"), QStringLiteral("ann@example.test"));
  install_->AddGroup(1, QStringLiteral("Managers"), 2);
  // Saved filters 1 and 2 both export as "Sales", filter 1 for the first such branch and filter 2
  // for the second.
  for (int i = 0; i < 2; ++i)
    install_->AddSavedFilter(i + 1, QStringLiteral("Sales"), 1,
                             BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale"), {},
                                                 QString::number(branches[static_cast<size_t>(i)]->estNo)));
  install_->AddSavedFilter(3, QStringLiteral("Whole chain"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  install_->AddTask(1, QStringLiteral("weekly"), 1, 1, QStringLiteral("weekly"));
  install_->AddTaskReport(1, 1, QStringLiteral("Sales"));
  // Two whole-chain lines after "Sales" put the weekly mail well after its "Sales" export, giving
  // the monthly run time to overwrite that file.
  install_->AddTaskReport(1, 3, QStringLiteral("Weekly chain"));
  install_->AddTaskReport(1, 3, QStringLiteral("Weekly chain again"));
  install_->AddTask(2, QStringLiteral("monthly"), 1, 1, QStringLiteral("monthly"));
  install_->AddTaskReport(2, 3, QStringLiteral("Monthly chain"));
  install_->AddTaskReport(2, 2, QStringLiteral("Sales"));
  // Three rounds of two runs each must give 6 mails (checked below).
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::vector<RunResult> runs =
        install_->RunTogether({{QStringLiteral("/TaskName=weekly")}, {QStringLiteral("/TaskName=monthly")}});
    for (const RunResult& run : runs) ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  }
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 6u);
  for (const auto& folder : messages) {
    const Received mail = ReadReceived(folder);
    const auto sales = std::find_if(mail.attachments.begin(), mail.attachments.end(),
                                    [](const Received::File& f) { return f.name == "Sales.pdf"; });
    ASSERT_NE(sales, mail.attachments.end());
    // The weekly run mails filter 1's branch and the monthly run filter 2's branch.
    const int own = mail.subject == "weekly" ? 0 : 1;
    const fs::path pdf = work_.path() / "attachment.pdf";
    // ReadPdfText takes a path, so each attachment is written to one scratch file, truncated for
    // every mail.
    std::ofstream(pdf, std::ios::binary | std::ios::trunc) << sales->bytes;
    const QString text = ReadPdfText(pdf);
    SCOPED_TRACE(mail.subject + "\n" + text.toStdString());
    EXPECT_TRUE(text.contains(QString::fromStdString(branches[static_cast<size_t>(own)]->name)));
    EXPECT_FALSE(text.contains(QString::fromStdString(branches[static_cast<size_t>(1 - own)]->name)));
  }
}

// A disk that fills up (here a file-size limit) cuts the export short: nothing is mailed, the
// error is recorded (exit status 1); when even the error file cannot be written, exit status 2.
TEST_F(ZintrelTest, AFullDiskMailsNothingAndSaysSo) {
  // Each case runs under a file-size limit: 4096 bytes cuts the export short, and 16 bytes is too
  // small even for the error file.
  SetUpInstall();
  auto& server = StartServer();
  AddWeeklyTask();
  struct Case {
    long limit;
    int exitCode;
    bool errorFile;
  } cases[] = {{4096, 1, true}, {16, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    // Removed before each case so that the 16-byte case cannot find the error file left by the
    // 4096-byte case.
    fs::remove_all(install_->folder() / "OVReportsEngineErrors");
    const RunResult run = install_->RunUnderFileSizeLimit({QStringLiteral("/TaskName=weekly")}, c.limit);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText.toStdString();
    EXPECT_TRUE(server.Messages().empty());
    // A partial export must not be left in the mail report folder.
    EXPECT_FALSE(fs::exists(install_->MailReport("Sales.xls")));
    const auto lines = install_->ErrorFile(QStringLiteral("weekly"));
    ASSERT_EQ(lines.has_value(), c.errorFile) << run.stderrText.toStdString();
    if (lines) {
      ASSERT_EQ(lines->size(), 2);
      EXPECT_TRUE((*lines)[0].contains(QStringLiteral("Sales.xls"))) << (*lines)[0].toStdString();
      EXPECT_EQ((*lines)[1], QStringLiteral("weekly"));
    }
  }
  // No connection at all, so the limits stopped both runs before SMTP.
  EXPECT_EQ(server.Connections(), 0);
}

// A task with no report lines succeeds, notes this on standard error, connects to nothing and
// records no error.
TEST_F(ZintrelTest, ATaskWithoutSavedFiltersSendsNothing) {
  SetUpInstall();
  auto& server = StartServer();
  install_->AddRecipient(1, QStringLiteral("Ann"), QStringLiteral("ann@example.test"));
  install_->AddGroup(1, QStringLiteral("Managers"), 2);
  install_->AddTask(1, QStringLiteral("idle"), 1, 0, QStringLiteral("nothing to send"));

  const RunResult run = install_->Run({QStringLiteral("/TaskName=idle")});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  EXPECT_TRUE(run.stderrText.contains(QStringLiteral("lists no saved filter"))) << run.stderrText.toStdString();
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(install_->CurrentErrorFiles().empty());
}

TEST_F(ZintrelTest, CommandLineNamesTheTask) {
  SetUpInstall();
  auto& server = StartServer();
  AddWeeklyTask();
  struct Case {
    QStringList arguments;
    bool mails;
  };
  const std::vector<Case> cases = {
      {{QStringLiteral("/TaskName=weekly")}, true},
      {{QStringLiteral("-TASKNAME=WEEKLY")}, true},  // any first character, any case
      {{QStringLiteral("xtaskname=Weekly")}, true},
      {{QStringLiteral("/TaskName= weekly ")}, true},  // trimmed
      {{QStringLiteral("/TaskName=daily"), QStringLiteral("/TaskName=weekly")}, true},  // the last one wins
      {{QStringLiteral("/TaskName=weekly"), QStringLiteral("/TaskName=daily")}, false},
      {{QStringLiteral("/Other=1"), QStringLiteral("/TaskName=weekly"), QStringLiteral("extra")}, true},
      {{QStringLiteral("/TaskName=week")}, false},  // matched exactly, never as a prefix
      {{QStringLiteral("/TaskName=weekly=x")}, false},
      {{QStringLiteral("TaskName=weekly")}, false},  // "askname" after the first character
      {{QStringLiteral("/TaskNam=weekly")}, false},
      {{QStringLiteral("/TaskName=")}, false},
      {{}, false},
  };
  // The count adds up across cases, since the server keeps every message. Each case that mails
  // adds exactly one, and the rest add none.
  size_t expectedMails = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const RunResult run = install_->Run(c.arguments);
    // A task name that matches nothing, or a missing name, still ends with exit status 0.
    EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    expectedMails += c.mails ? 1 : 0;
    ASSERT_EQ(server.Messages().size(), expectedMails) << run.stderrText.toStdString();
    if (c.mails) {
      EXPECT_EQ(ReadReceived(server.Messages().back()).subject, "weekly");
    }
  }
  // Runs that mail nothing also open no connection.
  EXPECT_EQ(server.Connections(), static_cast<int>(expectedMails));
  EXPECT_TRUE(install_->CurrentErrorFiles().empty());
}

// An upgraded installation whose console has not started yet: the password is still in
// SMTPConfig.DBF. The first scheduled run uses it and moves it into the password file; the
// next run reads it there. The task's name was stored with blanks and capitals.
TEST_F(ZintrelTest, APasswordAnOlderConsoleLeftInTheTableIsUsedAndMoved) {
  SetUpInstall();
  const fs::path secret = install_->Kq(store::kSmtpSecretFile);
  // With the password file gone, the password left in the table is the only copy.
  fs::remove(secret);
  auto& server = StartServer();
  install_->LeaveTablePassword(kPassword);
  install_->AddRecipient(1, QStringLiteral("Ann Example"), QStringLiteral("ann@example.test"));
  install_->AddGroup(1, QStringLiteral("Managers"), 2);
  install_->AddSavedFilter(1, QStringLiteral("Sales"), 1, BranchSalesCriteria(QStringLiteral("6"), QStringLiteral("stale")));
  // The stored name has blanks and capitals, and "/TaskName=weekly" still matches it after
  // trimming and case folding.
  install_->AddTask(1, QStringLiteral(" Weekly "), 1, 0, QStringLiteral("Last month's sales"));
  install_->AddTaskReport(1, 1, QStringLiteral("Sales"));

  for (int runNo = 1; runNo <= 2; ++runNo) {
    SCOPED_TRACE(runNo);
    const RunResult run = install_->Run({QStringLiteral("/TaskName=weekly")});
    ASSERT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    ASSERT_EQ(server.Messages().size(), static_cast<size_t>(runNo)) << run.stderrText.toStdString();
    EXPECT_EQ(ReadReceived(server.Messages().back()).subject, "weekly");
    // Only the first run moves the password, so only its log reports the move.
    EXPECT_EQ(run.stderrText.contains(QStringLiteral("moved to")), runNo == 1) << run.stderrText.toStdString();
    // The password never appears on standard error.
    EXPECT_FALSE(run.stderrText.contains(QLatin1String(kPassword))) << run.stderrText.toStdString();
    // After either run, the table's password field is empty and the file holds the password.
    EXPECT_EQ(install_->TablePassword(), "");
    EXPECT_EQ(ReadBytes(secret), kPassword);
    struct stat st {};
    // lstat reports on the path itself, so the mode is checked on the file and not on anything it
    // might point to.
    ASSERT_EQ(::lstat(secret.c_str(), &st), 0);
    // Read and write for the owner only.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  EXPECT_TRUE(install_->CurrentErrorFiles().empty());
}

TEST_F(ZintrelTest, WithoutATaskNameOnlyTheSmtpSettingsAreRead) {
  SetUpInstall();
  auto& server = StartServer();
  AddWeeklyTask();
  // The settings are read even when there is nothing to do: a missing table is an error.
  std::filesystem::remove(install_->Kq("SMTPConfig.DBF"));
  const RunResult run = install_->Run({});
  EXPECT_EQ(run.exitCode, 1) << run.stderrText.toStdString();
  // Without a task name, the error file is looked up under the empty name.
  const std::optional<QStringList> error = install_->ErrorFile(QString());
  ASSERT_TRUE(error);
  ASSERT_EQ(error->size(), 2);
  EXPECT_TRUE((*error)[0].contains(QStringLiteral("SMTPCONFIG"), Qt::CaseInsensitive)) << (*error)[0].toStdString();
  EXPECT_EQ((*error)[1], QString());  // the command line was not read yet
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
}  // namespace orv::engine::testing
