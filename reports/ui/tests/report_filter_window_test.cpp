/*
 * Drives the report filter window TfrmMain over a generated chain. The tests cover which panels
 * each report key shows, what the companies tree offers under given rights, and how date ranges
 * follow the fixture's fixed today. They also cover how printing and saved filters reach
 * tblFilters and the FilterMaster and FiltersDetail files. Each test logs a user in with LogIn,
 * opens windows through Open and acts on their widgets and actions. The results are checked
 * against separate readings: python3-dbfread for the files on disk, the ledger's expected sales
 * for printed figures, and the mail engine's replay for saved filters. FakePrompts records every
 * error and question, so "no error" means its errors list stayed empty.
 */
#include "reports/ui/report_filter_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "data/xb_date.h"
#include "engine/saved_filter.h"
#include "reports/filters/date_ranges.h"
#include "reports/filters/filter_texts.h"
#include "reports/filters/last_used_filters.h"
#include "reports/ui/companies_tree.h"
#include "reports/ui/tests/filter_window_fixture.h"

namespace orv::reports::test {
namespace {

const QString kLastWeekText = QStringLiteral("Last Week");

// Panels are sorted by their y position, so the result compares with VisiblePanels as a stacking
// order and not just as a set. A kind with no panel, or a hidden one, is left out.
std::vector<TAvailableFilters> ShownPanels(TfrmMain& w) {
  // Top to bottom as laid out.
  std::vector<std::pair<int, TAvailableFilters>> shown;
  for (int kind = 0; kind < kFilterKindCount; ++kind)
    if (QWidget* p = w.PanelOf(static_cast<TAvailableFilters>(kind)); p && p->isVisible())
      shown.emplace_back(p->y(), static_cast<TAvailableFilters>(kind));
  std::sort(shown.begin(), shown.end());
  std::vector<TAvailableFilters> out;
  for (const auto& s : shown) out.push_back(s.second);
  return out;
}

// Both the administrator and level 3 are run: the panels depend only on the key, the mail panel
// shows for the administrator alone, and the saved-filter list and name edit show for both.
TEST_F(FilterWindowTest, EachKeyShowsItsPanelsStackedAndTheAdministratorAloneEditsSavedFilters) {
  for (int level : {kAdministratorLevel, 3}) {
    LogIn(level);
    for (int key : {1, 2, 4, 64, 256, 512, 2048, 0x10000, 0x80000}) {
      TfrmMain* w = Open(key);
      EXPECT_EQ(ShownPanels(*w), VisiblePanels(FilterSetOf(key))) << "key " << key;
      EXPECT_EQ(w->SenbyMailrzpanel->isVisible(), level == kAdministratorLevel) << "key " << key;
      EXPECT_TRUE(w->reportsfilter->isVisible());
      EXPECT_TRUE(w->FilterNameRzDBEdit->isVisible());
      w->close();
    }
  }
}

// The rights cover every company but only the first company's branches, so the tree must list the
// other company with no children. expected gets an entry for each company first, so a company
// without branches compares as an empty list and not as a missing key.
TEST_F(FilterWindowTest, TheTreeHoldsWhatTheUserMaySeeAndACompanyWithoutBranchesIsACompany) {
  const std::vector<LedgerBranch> branches = LedgerBranches(chain_.chain);
  ASSERT_GE(branches.size(), 4u);
  // Rights: both companies, and of the branches only those of the first company.
  const int firstCompany = branches.front().cenNo;
  std::vector<int32_t> allowed;
  std::set<int> companies;
  for (const LedgerBranch& b : branches) {
    companies.insert(b.cenNo);
    if (b.cenNo == firstCompany) allowed.push_back(b.estNo);
  }
  ASSERT_GE(companies.size(), 2u);
  LogIn(4, store::AccessList::Only(std::vector<int32_t>(companies.begin(), companies.end())),
        store::AccessList::Only(allowed));
  TfrmMain* w = Open(1);
  QTreeWidget* tree = w->CompainesRzCheckTree;
  std::map<int, std::vector<int>> shown;
  for (int c = 0; c < tree->topLevelItemCount(); ++c) {
    QTreeWidgetItem* co = tree->topLevelItem(c);
    auto& list = shown[co->data(0, Qt::UserRole).toInt()];
    for (int b = 0; b < co->childCount(); ++b) list.push_back(co->child(b)->data(0, Qt::UserRole).toInt());
  }
  std::map<int, std::vector<int>> expected;
  for (int co : companies) expected[co];
  for (const LedgerBranch& b : branches)
    if (b.cenNo == firstCompany) expected[b.cenNo].push_back(b.estNo);
  EXPECT_EQ(shown, expected);

  // The other company has no branch node: ticked, it is a company and no branch.
  const int other = *std::find_if(companies.begin(), companies.end(), [&](int c) { return c != firstCompany; });
  Tick(CompanyNode(tree, other));
  EXPECT_EQ(w->Values().companies, std::vector<int64_t>{other});
  EXPECT_TRUE(w->Values().branches.empty());
  // A branch ticked makes its company partly ticked: both lists.
  Tick(BranchNode(tree, allowed.front()));
  EXPECT_EQ(w->Values().companies, (std::vector<int64_t>{firstCompany, other}));
  EXPECT_EQ(w->Values().branches, std::vector<int64_t>{allowed.front()});
  // Printing fills tblFilters with the date row first, so the company and branch rows are expected
  // at positions 1 and 2.
  w->btnPrint->click();
  const auto rows = CriteriaInTable();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1], (CriterionRow{QStringLiteral("Companies:"), QStringLiteral("%1,%2").arg(firstCompany).arg(other)}));
  EXPECT_EQ(rows[2], (CriterionRow{QStringLiteral("Branches:"), QString::number(allowed.front())}));

  // A user without any company sees an empty tree and prints no company or branch row.
  LogIn(5, store::AccessList::None(), store::AccessList::None());
  TfrmMain* none = Open(1);
  EXPECT_EQ(none->CompainesRzCheckTree->topLevelItemCount(), 0);
  none->btnPrint->click();
  for (const CriterionRow& r : CriteriaInTable()) {
    EXPECT_NE(r.name, QStringLiteral("Companies:"));
    EXPECT_NE(r.name, QStringLiteral("Branches:"));
  }
}

// With today at 2017-01-11, a Wednesday, Last Week runs from Monday 2017-01-02 to Sunday
// 2017-01-08. The initial range shows today in editFromDate and the date one month back,
// 2016-12-11, in editFromDate2.
TEST_F(FilterWindowTest, AUserTicksABranchPicksLastWeekAndPrintsThatBranchsWeek) {
  const std::vector<LedgerBranch> branches = LedgerBranches(chain_.chain);
  const LedgerBranch& third = branches.at(2);
  std::vector<int32_t> all;
  std::set<int32_t> companies;
  for (const LedgerBranch& b : branches) all.push_back(b.estNo), companies.insert(b.cenNo);
  LogIn(3, store::AccessList::Only(std::vector<int32_t>(companies.begin(), companies.end())),
        store::AccessList::Only(all));

  TfrmMain* w = Open(1);
  EXPECT_EQ(w->SetcxComboBox->currentText(), QLatin1String(kInitialRangeText));
  EXPECT_EQ(w->editFromDate->date(), today);
  EXPECT_EQ(w->editFromDate2->date(), QDate(2016, 12, 11));
  Tick(BranchNode(w->CompainesRzCheckTree, third.estNo));
  w->SetcxComboBox->setCurrentText(kLastWeekText);
  const QDate monday(2017, 1, 2), sunday(2017, 1, 8);
  EXPECT_EQ(w->editFromDate->date(), monday);
  EXPECT_EQ(w->editToDate->date(), sunday);
  w->cbZeroChecks->setChecked(true);
  w->btnPrint->click();

  ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
  // The criteria come in a fixed order: date, then the single ticked branch's company and branch,
  // then the zero-checks flag.
  EXPECT_EQ(CriteriaInTable(), (std::vector<CriterionRow>{
                                   {QStringLiteral("Date:"), QStringLiteral("2017-01-02 - 2017-01-08")},
                                   {QStringLiteral("Companies:"), QString::number(third.cenNo)},
                                   {QStringLiteral("Branches:"), QString::number(third.estNo)},
                                   {QStringLiteral("Zero checks:"), QStringLiteral("True")},
                               }));
  ASSERT_EQ(windows.previews.size(), 1u);
  const Ledger ledger(chain_.chain);
  // The printed module must hold only the ticked branch. Its transaction count must equal the
  // ledger's for the same week, and its total must equal the ledger's total divided by 100 to
  // within 0.005.
  const auto expected = ExpectedBranchSales(ledger, SalesQuestion(monday, sunday, false, true));
  const auto printed = BranchRows(runtime.Module(1));
  ASSERT_EQ(printed.size(), 1u);
  ASSERT_EQ(printed.count(third.estNo), 1u);
  const ExpectedBranch& e = expected.at(third.estNo);
  EXPECT_EQ(printed.at(third.estNo).trans, e.trans);
  EXPECT_NEAR(printed.at(third.estNo).total, e.total / 100.0, 0.005);

  // The administrator saves the same criteria; the mail engine's replay of them on the same
  // day reports the same figures.
  LogIn(kAdministratorLevel);
  TfrmMain* admin = Open(1);
  Tick(BranchNode(admin->CompainesRzCheckTree, third.estNo));
  admin->SetcxComboBox->setCurrentText(kLastWeekText);
  admin->cbZeroChecks->setChecked(true);
  admin->actAddNewFilters->trigger();
  Type(admin->FilterNameRzDBEdit, QStringLiteral("Weekly branch"));
  admin->actSaveFilters->trigger();
  ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
  // The one master row gives the new filter's ID. The replay loads its criteria into tblFilters,
  // and FirstPeriod works the range out again for the same today, which must give the same
  // Monday-to-Sunday week.
  const int id = MasterRowsOnDisk().at(0).toObject()[QStringLiteral("ID")].toInt();
  const engine::SavedFilter saved = engine::ReplaySavedFilter(runtime.dm(), id);
  EXPECT_EQ(saved.reportKey, 1);
  const engine::Period period = engine::FirstPeriod(
      saved.codes, CriteriaRows(runtime.dm().tblFilters).Value(QLatin1String(kCritDate)), data::ToXbDate(today));
  EXPECT_EQ(period.from, monday);
  EXPECT_EQ(period.to, sunday);
  // The module is run directly with the period's end time taken from toMillis. Transactions and
  // total must equal the interactive print exactly, not just to within a tolerance.
  runtime.Module(1).DisplayReport(false, kExportNothing, QDateTime(period.from, QTime(0, 0)),
                                  QDateTime(period.to, QTime::fromMSecsSinceStartOfDay(period.toMillis)), {});
  const auto replayed = BranchRows(runtime.Module(1));
  ASSERT_EQ(replayed.size(), 1u);
  EXPECT_EQ(replayed.at(third.estNo).trans, printed.at(third.estNo).trans);
  EXPECT_EQ(replayed.at(third.estNo).total, printed.at(third.estNo).total);
}

// Key 128 takes a single date and key 512 a second period. Last Year from 2017-01-11 gives
// 2016-01-01, and Set Manually keeps whatever date is shown.
TEST_F(FilterWindowTest, SingleDateAndTwoPeriodKeysPassTheirDates) {
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(128);
  EXPECT_EQ(w->SinglecxComboBox->currentText(), QLatin1String(kInitialYearStartText));
  EXPECT_EQ(w->editDate->date(), today);  // shown as today until a choice is made
  w->SinglecxComboBox->setCurrentText(QStringLiteral("Last Year"));
  EXPECT_EQ(w->editDate->date(), QDate(2016, 1, 1));
  w->SinglecxComboBox->setCurrentText(QStringLiteral("Set Manually"));
  EXPECT_EQ(w->editDate->date(), QDate(2016, 1, 1));  // code 0 leaves the date
  // With cbDesign ticked, the button's text changes and a click records a designer and no preview,
  // yet the module's data rows are still filled.
  w->cbDesign->setChecked(true);
  EXPECT_EQ(w->btnPrint->text(), QStringLiteral("Design Report"));
  w->btnPrint->click();  // the designer opens after a run for the current user
  EXPECT_EQ(CriteriaInTable().at(0), (CriterionRow{QStringLiteral("Date:"), QStringLiteral("2016-01-01")}));
  EXPECT_EQ(windows.designers.size(), 1u);
  EXPECT_TRUE(windows.previews.empty());
  EXPECT_GT(runtime.Module(128).tblData.RecordCount(), 0);  // the rows the designer's preview shows

  TfrmMain* two = Open(512);
  // Last Month from 2017-01-11 is all of December 2016, and PrintRows puts it in the Date2 row,
  // right after the date row.
  two->cxComboBox1->setCurrentText(QStringLiteral("Last Month"));
  EXPECT_EQ(two->editFromDate2->date(), QDate(2016, 12, 1));
  EXPECT_EQ(two->editToDate2->date(), QDate(2016, 12, 31));
  const auto rows = PrintRows(512, two->Values(), runtime.state());
  EXPECT_EQ(rows.at(1), (CriterionRow{QStringLiteral("Date2:"), QStringLiteral("2016-12-01 - 2016-12-31")}));
}

// runUnderWay lives in the shared runtime context, so setting it here stands for another window's
// run. The refused print must leave tblFilters as it was and show no preview.
TEST_F(FilterWindowTest, APrintDuringARunIsRefusedAndClosingDuringARunEndsTheWindowAfterIt) {
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(1);
  // Another window's run is under way.
  runtime.context().runUnderWay = true;
  const auto before = CriteriaInTable();
  w->btnPrint->click();
  runtime.context().runUnderWay = false;
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_EQ(prompts.errors[0],
            QStringLiteral("A report is being prepared; wait until it has finished before printing another"));
  EXPECT_EQ(prompts.errorTitles[0], QStringLiteral("Orvenstar Reports"));
  EXPECT_EQ(CriteriaInTable(), before);
  EXPECT_TRUE(windows.previews.empty());

  // This window's own run: a second print from the preview is refused.
  windows.duringPreview = [w] { w->btnPrint->click(); };
  // duringPreview runs once, inside this window's own run, so its click is refused and becomes the
  // second recorded error.
  w->btnPrint->click();
  EXPECT_EQ(windows.previews.size(), 1u);
  EXPECT_EQ(prompts.errors.size(), 2);

  // Closed while its preview is up: it hides, and goes once the run has returned.
  QPointer<TfrmMain> watched(w);
  // Closing during the run must only hide the window. Once deferred deletions are flushed after
  // the run has returned, the QPointer must be null.
  windows.duringPreview = [w] {
    w->close();
    EXPECT_FALSE(w->isVisible());
  };
  w->btnPrint->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  EXPECT_EQ(windows.previews.size(), 2u);
  EXPECT_EQ(prompts.errors.size(), 2);
}

// The key-4 window starts in browse mode. Edit stays disabled because no saved filter exists yet,
// and the name edit is read-only until Add is triggered.
TEST_F(FilterWindowTest, AdministratorAddsEditsAndCancelsSavedFiltersReadBackByDbfread) {
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(4);
  // Browse: only Add and Edit (when a filter exists).
  EXPECT_TRUE(w->actAddNewFilters->isEnabled());
  EXPECT_FALSE(w->actEditFilters->isEnabled());
  EXPECT_FALSE(w->actSaveFilters->isEnabled());
  EXPECT_TRUE(w->FilterNameRzDBEdit->isReadOnly());

  // A nameless filter is refused with the table's message and nothing is written.
  w->actAddNewFilters->trigger();
  EXPECT_TRUE(w->actSaveFilters->isEnabled());
  EXPECT_TRUE(w->actCancel->isEnabled());
  EXPECT_FALSE(w->actAddNewFilters->isEnabled());
  // A save with an empty name fails with the table's message, writes no master row and returns the
  // window to browse mode, so Add is enabled again.
  w->actSaveFilters->trigger();
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_EQ(prompts.errors[0], QStringLiteral("Please Enter Report Filter Name"));
  EXPECT_TRUE(MasterRowsOnDisk().isEmpty());
  EXPECT_TRUE(w->actAddNewFilters->isEnabled());

  // Two filters; the first for one branch with open sessions.
  const std::vector<LedgerBranch> branches = LedgerBranches(chain_.chain);
  w->actAddNewFilters->trigger();
  // Cash A ticks the first branch and Open Sessions, while Another keeps the defaults. The earlier
  // refusal is still in prompts.errors, which is why the count stays at one.
  Type(w->FilterNameRzDBEdit, QStringLiteral("Cash A"));
  Tick(BranchNode(w->CompainesRzCheckTree, branches[0].estNo));
  w->cbOpenSessions->setChecked(true);
  w->actSaveFilters->trigger();
  w->actAddNewFilters->trigger();
  Type(w->FilterNameRzDBEdit, QStringLiteral("Another"));
  w->actSaveFilters->trigger();
  ASSERT_EQ(prompts.errors.size(), 1) << prompts.errors.back().toStdString();
  const QJsonArray masters = MasterRowsOnDisk();
  ASSERT_EQ(masters.size(), 2);
  const int idA = masters[0].toObject()[QStringLiteral("ID")].toInt();
  const int idB = masters[1].toObject()[QStringLiteral("ID")].toInt();
  EXPECT_EQ(masters[0].toObject()[QStringLiteral("FILTERNAME")].toString(), QStringLiteral("Cash A"));
  EXPECT_EQ(masters[0].toObject()[QStringLiteral("REPORTKEY")].toInt(), 4);
  EXPECT_NE(idA, idB);
  const QString companyA = QString::number(branches[0].cenNo);
  // Cash A's detail rows are DateRangID 1, a single-day range of today (2017-01-11), the company,
  // the branch, and then both flags.
  EXPECT_EQ(DetailRowsOnDisk(idA).first, (std::vector<CriterionRow>{
                                              {QStringLiteral("DateRangID:"), QStringLiteral("1")},
                                              {QStringLiteral("Date:"), QStringLiteral("2017-01-11 - 2017-01-11")},
                                              {QStringLiteral("Companies:"), companyA},
                                              {QStringLiteral("Branches:"), QString::number(branches[0].estNo)},
                                              {QStringLiteral("Open Sessions:"), QStringLiteral("True")},
                                              {QStringLiteral("Zero checks:"), QStringLiteral("False")},
                                          }));
  // The list shows both, sorted by name.
  ASSERT_EQ(w->reportsfilter->topLevelItemCount(), 2);
  // The list is sorted by name, so Another comes before Cash A.
  EXPECT_EQ(w->reportsfilter->topLevelItem(0)->text(0), QStringLiteral("Another"));
  const auto rowsB = DetailRowsOnDisk(idB).first;

  // Cancel asks first; answered Cancel, the edit goes on.
  w->reportsfilter->setCurrentItem(w->SavedFilterNode(idA));
  // Cancel in edit mode asks an OK/Cancel question. Answered false, the edit goes on with Save
  // enabled; answered true, the edit ends.
  w->actEditFilters->trigger();
  prompts.confirmAnswer = false;
  w->actCancelExecute();
  ASSERT_EQ(prompts.okCancelQuestions.size(), 1);
  EXPECT_EQ(prompts.okCancelQuestions[0], QStringLiteral("Modifications will Be Discard \n Continuo......... ??"));
  EXPECT_EQ(prompts.okCancelTitles[0], QStringLiteral("Orvenstar Reports"));
  EXPECT_TRUE(prompts.questions.empty());  // asked with OK and Cancel, never Yes and No
  EXPECT_TRUE(w->actSaveFilters->isEnabled());
  prompts.confirmAnswer = true;
  w->actCancel->trigger();
  EXPECT_FALSE(w->actSaveFilters->isEnabled());

  // An edit replaces that filter's rows only and leaves the table packed.
  w->actEditFilters->trigger();
  Type(w->FilterNameRzDBEdit, QStringLiteral("Cash A2"));
  w->cbZeroChecks->setChecked(true);
  w->actSaveFilters->trigger();
  ASSERT_EQ(prompts.errors.size(), 1) << prompts.errors.back().toStdString();
  // Cash A2 keeps six rows, with Zero checks now True at position 5 and the branch unchanged at
  // position 3. Another's rows are untouched, and no deleted record remains, so the replaced rows
  // were packed away.
  const auto [rowsA, deleted] = DetailRowsOnDisk(idA);
  ASSERT_EQ(rowsA.size(), 6u);
  EXPECT_EQ(rowsA[5], (CriterionRow{QStringLiteral("Zero checks:"), QStringLiteral("True")}));
  EXPECT_EQ(rowsA[3], (CriterionRow{QStringLiteral("Branches:"), QString::number(branches[0].estNo)}));
  EXPECT_EQ(DetailRowsOnDisk(idB).first, rowsB);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(MasterRowsOnDisk()[0].toObject()[QStringLiteral("FILTERNAME")].toString(), QStringLiteral("Cash A2"));
}

TEST_F(FilterWindowTest, AnEditWhileTheOtherProgramHoldsTheDetailsLosesNothing) {
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(1);
  w->actAddNewFilters->trigger();
  Type(w->FilterNameRzDBEdit, QStringLiteral("Held"));
  // Held ticks cbDetails and gets seven detail rows. The next save is made while HolderProcess
  // keeps FiltersDetail.DBF open in another process.
  w->cbDetails->setChecked(true);
  w->actSaveFilters->trigger();
  const int id = MasterRowsOnDisk()[0].toObject()[QStringLiteral("ID")].toInt();
  const auto before = DetailRowsOnDisk(id).first;
  ASSERT_EQ(before.size(), 7u);  // no revenue centre typed

  {
    store::testing::HolderProcess other(Kq("FiltersDetail.DBF"));
    w->reportsfilter->setCurrentItem(w->SavedFilterNode(id));
    w->actEditFilters->trigger();
    w->editRC->setText(QStringLiteral("2"));
    w->actSaveFilters->trigger();
    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
    // The new rows are there, the old ones hidden; the pack waits for the other program.
    const auto [held, deleted] = DetailRowsOnDisk(id);
    ASSERT_EQ(held.size(), 8u);
    EXPECT_EQ(held[5], (CriterionRow{QStringLiteral("Revenue Centers:"), QStringLiteral("2")}));
    EXPECT_EQ(deleted, 7);
    EXPECT_TRUE(runtime.dm().HasPendingPack(runtime.dm().tblFiltersDetail));
    w->reportsfilter->setCurrentItem(nullptr);
    w->reportsfilter->setCurrentItem(w->SavedFilterNode(id));
    EXPECT_EQ(w->editRC->text(), QStringLiteral("2"));
  }
  // The holder is gone once its block ends. RetryPendingPacks then packs the file, leaving the
  // eight rows and no deleted record.
  runtime.dm().RetryPendingPacks();
  const auto [after, deleted] = DetailRowsOnDisk(id);
  EXPECT_EQ(after.size(), 8u);
  EXPECT_EQ(deleted, 0);
}

// For keys 2048, 64 and 512, a filter sets both periods, the lists, the start time and a flag.
// Loaded in a new window and saved unchanged, it must write the same detail rows, so loading and
// saving give back every criterion set here.
TEST_F(FilterWindowTest, LoadingAFilterAndSavingItUnchangedChangesNothing) {
  LogIn(kAdministratorLevel);
  const std::vector<LedgerBranch> branches = LedgerBranches(chain_.chain);
  for (int key : {2048, 64, 512}) {
    TfrmMain* w = Open(key);
    w->actAddNewFilters->trigger();
    Type(w->FilterNameRzDBEdit, QStringLiteral("Round %1").arg(key));
    Tick(BranchNode(w->CompainesRzCheckTree, branches[1].estNo));
    Tick(BranchNode(w->CompainesRzCheckTree, branches[3].estNo));
    w->SetcxComboBox->setCurrentText(QStringLiteral("Set Manually"));
    w->editFromDate->setDate(QDate(2016, 11, 3));
    w->editToDate->setDate(QDate(2016, 11, 20));
    w->cxComboBox1->setCurrentText(QStringLiteral("Current Week"));
    w->editRC->setText(QStringLiteral("1,3"));
    w->EditDiscount->setText(QStringLiteral("3,9"));
    w->EditCoupon->setText(QStringLiteral("101"));
    w->editMenuItems->setText(QStringLiteral("12"));
    w->cbStartTime->setCurrentText(QStringLiteral("06:00 AM"));
    w->cbOpenSessions->setChecked(true);
    w->actSaveFilters->trigger();
    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
    // The filter's ID is read from the first list item's UserRole data.
    const int id = w->reportsfilter->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    const auto saved = DetailRowsOnDisk(id).first;
    w->close();

    // A new window loads it and saves it as it stands.
    TfrmMain* again = Open(key);
    again->reportsfilter->setCurrentItem(again->SavedFilterNode(id));
    EXPECT_EQ(again->editFromDate->date(), QDate(2016, 11, 3)) << "key " << key;
    again->actEditFilters->trigger();
    again->actSaveFilters->trigger();
    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
    EXPECT_EQ(DetailRowsOnDisk(id).first, saved) << "key " << key;
    again->close();
  }
}

// Sixty four-digit numbers with 59 commas make 60 × 4 + 59 = 299 characters. The error must name
// the Revenue Centers row and that length, and no master row may be written.
TEST_F(FilterWindowTest, AnOverLongListIsRefusedAndNothingIsWritten) {
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(1);
  w->actAddNewFilters->trigger();
  Type(w->FilterNameRzDBEdit, QStringLiteral("Too long"));
  QStringList many;
  for (int i = 0; i < 60; ++i) many << QString::number(1000 + i);  // 299 characters
  w->editRC->setText(many.join(u','));
  w->actSaveFilters->trigger();
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_NE(prompts.errors[0].indexOf(QStringLiteral("\"Revenue Centers:\" holds 299 characters")), -1)
      << prompts.errors[0].toStdString();
  EXPECT_TRUE(MasterRowsOnDisk().isEmpty());
  // Still being added: the user can shorten the list and save.
  EXPECT_TRUE(w->actSaveFilters->isEnabled());
  w->editRC->setText(QStringLiteral("1000,1001"));
  w->actSaveFilters->trigger();
  EXPECT_EQ(prompts.errors.size(), 1);
  EXPECT_EQ(MasterRowsOnDisk().size(), 1);
}

TEST_F(FilterWindowTest, AnOrdinaryUserLoadsSavedFiltersWithoutEditingThem) {
  LogIn(kAdministratorLevel);
  TfrmMain* admin = Open(4);
  admin->actAddNewFilters->trigger();
  Type(admin->FilterNameRzDBEdit, QStringLiteral("Monthly"));
  admin->SetcxComboBox->setCurrentText(QStringLiteral("Last Month"));
  admin->cbZeroChecks->setChecked(true);
  admin->actSaveFilters->trigger();
  admin->close();

  // A level-3 user opens the key-4 window and loads the administrator's Last Month filter; from
  // 2017-01-31, Last Month is still December 2016.
  LogIn(3);
  TfrmMain* w = Open(4);
  EXPECT_FALSE(w->SenbyMailrzpanel->isVisible());
  ASSERT_EQ(w->reportsfilter->topLevelItemCount(), 1);
  today = QDate(2017, 1, 31);  // the range is computed for the day of the load
  w->reportsfilter->setCurrentItem(w->reportsfilter->topLevelItem(0));
  EXPECT_EQ(w->FilterNameRzDBEdit->text(), QStringLiteral("Monthly"));
  EXPECT_EQ(w->SetcxComboBox->currentText(), QStringLiteral("Last Month"));
  EXPECT_EQ(w->editFromDate->date(), QDate(2016, 12, 1));
  EXPECT_EQ(w->editToDate->date(), QDate(2016, 12, 31));
  EXPECT_TRUE(w->cbZeroChecks->isChecked());
}

// Each print writes the start time to the last-used file in the chain folder, and the next window
// of the same key reads it back. A file overwritten with bytes that cannot be read must reset the
// start time to 12:00 AM, be deleted and cause no error.
TEST_F(FilterWindowTest, TheStartTimeOfTheLastPrintComesBackAndAnUnreadableFileGoes) {
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(64);
  EXPECT_EQ(w->cbStartTime->currentText(), QStringLiteral("12:00 AM"));
  w->cbStartTime->setCurrentText(QStringLiteral("06:00 AM"));
  w->btnPrint->click();  // the file is written before the report runs, whatever the run does
  EXPECT_EQ(CriteriaInTable().at(3), (CriterionRow{QStringLiteral("Start Time:"), QStringLiteral("06:00 AM")}));
  // Errors from the run are cleared here, so the later check of no errors covers only the loads.
  prompts.errors.clear();
  w->close();
  TfrmMain* next = Open(64);
  EXPECT_EQ(next->cbStartTime->currentText(), QStringLiteral("06:00 AM"));
  next->close();

  const QString file = QDir(chain_.folder).filePath(QLatin1String(kLastUsedFiltersFile));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("garbage");
  f.close();
  TfrmMain* third = Open(64);
  EXPECT_EQ(third->cbStartTime->currentText(), QStringLiteral("12:00 AM"));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(prompts.errors.empty());
}

}  // namespace
}  // namespace orv::reports::test
