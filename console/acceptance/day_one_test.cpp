// A chain's first day with korvane: each test is one task a user does through the menus and
// the dashboard of the wired program, and reads back what the tables hold afterwards.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <set>

#include "admin/branches/estbconfig_window.h"
#include "admin/recipients/record_navigator.h"
#include "admin/recipients/recipients_window.h"
#include "admin/users/sec_levels_window.h"
#include "admin/users/users_window.h"
#include "console/acceptance/acceptance_harness.h"
#include "framework/dock_caption.h"
#include "framework/label_blinker.h"
#include "console/tasks/trigger_panels.h"
#include "console/tasks/ui/task_list_model.h"
#include "console/tasks/ui/task_list_window.h"
#include "console/tasks/wizard/tests/wizard_user.h"
#include "scheduler/job_folder.h"
#include "reports/core/report_kinds.h"
#include "reports/ui/progress_window.h"
#include "reporting/ui/preview_window.h"
#include "testsupport/keyboard.h"

namespace orv::console::acceptance {
namespace {

using reports::test::Int;
using reports::test::LedgerRows;

// One ledger branch. estNo is matched against the tree nodes' UserRole data and the stored EST_NO
// column; cenNo is the number the level's Companies column and ESTBCONFIG's CEN_NO must hold
// beside it.
struct Branch {
  int estNo, cenNo;
  QString name;
};

// The chain's live branch rows, from the ledger.
std::vector<Branch> LedgerBranches(const fs::path& chain) {
  // Rows keep the ledger's order. Callers that take front() need the ledger to list at least one
  // branch.
  std::vector<Branch> out;
  for (const LedgerRows::Row& r : LedgerRows(chain, "branches").rows)
    out.push_back({Int(r, "EST_NO"), Int(r, "CEN_NO"), QString::fromStdString(r.at("EST_NAME")).trimmed()});
  return out;
}

// Top-level nodes are skipped, so only nodes under a parent can match. The first node in iteration
// order whose UserRole integer equals estNo is returned, and null when none does.
QTreeWidgetItem* BranchNode(QTreeWidget* tree, int estNo) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->parent() && (*it)->data(0, Qt::UserRole).toInt() == estNo) return *it;
  return nullptr;
}

// What the administrator sets up on the first day: a permission level "Floor" that sees Branch
// Sales in the first branch only, the user "Rania" at that level, a recipient and a group.
struct FirstDay {
  int levelId = 0;
  Branch branch;
};

// Returns what has been made so far as soon as a window fails to open or the level row is not
// single, with levelId left at 0. It checks with EXPECT rather than ASSERT because gtest's ASSERT
// macros only work in functions returning void.
FirstDay DefineLevelAndUser(Korvane& k) {
  FirstDay made;
  made.branch = LedgerBranches(k.chain()).front();

  auto* levels = k.OpenFromMenu<admin::TfrmSecurityLevels>(AdminWindow::PermissionLevels);
  EXPECT_NE(levels, nullptr);
  if (!levels) return made;
  levels->buttons().New->click();
  EXPECT_TRUE(levels->editName()->isEnabled()) << k.Told();
  TypeOver(levels->editName(), QStringLiteral("Floor"));
  levels->cxDBCheckListBox()->item(0)->setCheckState(Qt::Checked);  // "Branch Sales "
  QTreeWidgetItem* node = BranchNode(levels->CompainesRzCheckTree(), made.branch.estNo);
  EXPECT_NE(node, nullptr);
  if (node) node->setCheckState(0, Qt::Checked);
  levels->buttons().Save->click();

  // The level is read back from the table file right after the click, so Save must have written it
  // by the time click() returns.
  const QJsonArray levelRows = k.Rows("SECLEVELS.DBF");
  // This first save must leave exactly one level row; on any other count the field checks below
  // are skipped.
  EXPECT_EQ(levelRows.size(), 1) << k.Told();
  if (levelRows.size() != 1) return made;
  const QJsonObject level = levelRows[0].toObject();
  made.levelId = Field(level, QStringLiteral("ID")).toInt();
  EXPECT_EQ(Field(level, QStringLiteral("NAME")).toString(), QStringLiteral("Floor"));
  EXPECT_EQ(Field(level, QStringLiteral("ACCESS_R")).toInteger(), 1);
  // With one branch ticked, each column holds a single number as text. For branch 3 of company 1,
  // Branches reads "3" and Companies reads "1".
  EXPECT_EQ(Field(level, QStringLiteral("Branches")).toString(), QString::number(made.branch.estNo));
  EXPECT_EQ(Field(level, QStringLiteral("Companies")).toString(), QString::number(made.branch.cenNo));

  auto* users = k.OpenFromMenu<admin::TfrmAgents>(AdminWindow::Users);
  EXPECT_NE(users, nullptr);
  if (!users) return made;
  users->buttons().New->click();
  TypeOver(users->editName(), QStringLiteral("Rania"));
  TypeOver(users->editPassword(), QStringLiteral("s3cret"));
  // findText gives -1 when no entry reads "Floor".
  const int at = users->cmbLevel()->findText(QStringLiteral("Floor"));
  EXPECT_GE(at, 0) << "the new level is offered";
  users->cmbLevel()->setCurrentIndex(at);
  // Qt emits activated only for a user's choice, never for setCurrentIndex, so it is emitted by
  // hand so that the window's handler takes the level.
  emit users->cmbLevel()->activated(at);
  users->buttons().Save->click();
  return made;
}

// DBF character fields come back padded, hence the trim. When no name matches, the empty object
// that comes back reads as ID 0 through Field.
QJsonObject UserNamed(const QJsonArray& users, const QString& name) {
  for (const QJsonValue& v : users)
    if (Field(v.toObject(), QStringLiteral("NAME")).toString().trimmed() == name) return v.toObject();
  return {};
}

// "Recipients Definations": the recipient `name` <`email`> on its tab, then the group `group`
// of that one recipient. Returns the recipient's ID as stored, 0 when none was.
int AddRecipientAndGroup(Korvane& k, const QString& name, const QString& email, const QString& group) {
  auto* recipients = k.OpenFromMenu<admin::TfrmRecipientGroups>(AdminWindow::Recipients);
  EXPECT_NE(recipients, nullptr);
  if (!recipients) return 0;
  // The recipients tab must be current before its navigator and editors are used.
  recipients->RzPageControl1()->setCurrentIndex(admin::TfrmRecipientGroups::RecipientsPage);
  using Nav = admin::RecordNavigator;
  recipients->ReciptientcxDBNavigator()->button(Nav::Insert)->click();
  TypeOver(recipients->editRecipientName(), name);
  TypeOver(recipients->editRecipientEmail(), email);
  recipients->ReciptientcxDBNavigator()->button(Nav::Post)->click();
  int id = 0;
  for (const QJsonValue& v : k.Rows("Recipients.DBF"))
    if (Field(v.toObject(), QStringLiteral("EMAIL")).toString() == email) id = Field(v.toObject(), QStringLiteral("ID")).toInt();
  if (id == 0) return 0;

  recipients->RzPageControl1()->setCurrentIndex(admin::TfrmRecipientGroups::GroupsPage);
  recipients->btnNew()->click();
  QTest::keyClicks(recipients->editGroupName(), group);
  QListWidget* ticks = recipients->RecipientcxCheckListBox();
  // Every list entry whose trimmed text equals the recipient's name is ticked.
  for (int i = 0; i < ticks->count(); ++i)
    if (ticks->item(i)->text().trimmed() == name) ticks->item(i)->setCheckState(Qt::Checked);
  QTest::mouseClick(recipients->btnSave(), Qt::LeftButton);  // the button takes the focus, as under a mouse
  return id;
}

// Branch Sales chosen on the dashboard: its filter window (null when none opened), with the
// main window active so that the keyboard reaches it.
reports::TfrmMain* OpenBranchSales(Korvane& k) {
  // The caption is matched exactly, trailing space included.
  reports::TfrmMain* w = k.OpenReport(QStringLiteral("Branch Sales "));
  QApplication::setActiveWindow(&k.window());
  return w;
}

// The administrator's "Add New Filters" in Branch Sales' filter window: the filter `name` over
// the window's criteria as they stand after `criteria` (the window given).
void SaveBranchSalesFilter(Korvane& k, const QString& name, const std::function<void(reports::TfrmMain&)>& criteria = {}) {
  // The criteria are set before "Add New Filters", so the filter is saved from them. The name is
  // then typed into the filter-name editor, and Save stores the filter.
  reports::TfrmMain* w = OpenBranchSales(k);
  EXPECT_NE(w, nullptr);
  if (!w) return;
  if (criteria) criteria(*w);
  w->actAddNewFilters->trigger();
  TypeOver(w->FilterNameRzDBEdit, name);
  w->actSaveFilters->trigger();
}

TEST(DayOne, FirstStartLogsTheAdministratorInAndListsEveryReport) {
  Korvane k;
  ASSERT_TRUE(k.StartAsAdministrator()) << k.Told();
  EXPECT_TRUE(k.prompts.errors.isEmpty()) << k.Told();

  const QJsonArray users = k.Rows("AGENTS.DBF");
  // Right after the first start there are exactly two users: the placeholder row first, and a
  // second row at level -2.
  ASSERT_EQ(users.size(), 2);
  EXPECT_EQ(Field(users[0].toObject(), QStringLiteral("NAME")).toString(), QStringLiteral("No user logged in"));
  EXPECT_EQ(Field(users[1].toObject(), QStringLiteral("LEVEL")).toInt(), -2);
  EXPECT_TRUE(fs::is_directory(k.chain() / "MailReports"));
  // The administrator's dashboard lists one entry per report kind.
  EXPECT_EQ(k.dashboard().ListedKeys().size(), reports::ReportKinds().size());
  auto* band = dynamic_cast<framework::TOVDockCaption*>(k.dashboard().titleBarWidget());
  ASSERT_NE(band, nullptr);
  EXPECT_FALSE(band->GetParentFormState().Icon.isNull()) << "the dashboard's caption band shows its icon";
  EXPECT_TRUE(k.window().actLogout()->isEnabled());
  for (QAction* a : k.window().AdministrationActions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST(DayOne, AdministratorDefinesAFirstLevelAUserARecipientAndAGroup) {
  Korvane k;
  ASSERT_TRUE(k.StartAsAdministrator()) << k.Told();
  const FirstDay made = DefineLevelAndUser(k);
  ASSERT_TRUE(k.prompts.errors.isEmpty()) << k.Told();
  const QJsonObject rania = UserNamed(k.Rows("AGENTS.DBF"), QStringLiteral("Rania"));
  ASSERT_FALSE(rania.isEmpty()) << k.Told();
  EXPECT_EQ(Field(rania, QStringLiteral("LEVEL")).toInt(), made.levelId);

  // An address the mail engine cannot send to is refused when it is saved, and kept for mending.
  EXPECT_EQ(AddRecipientAndGroup(k, QStringLiteral("Omar"), QStringLiteral("not-an-address"), QStringLiteral("Nobody")), 0);
  // The invalid address raises exactly one error prompt, and nothing reaches the table.
  ASSERT_EQ(k.prompts.errors.size(), 1);
  EXPECT_TRUE(k.prompts.errors[0].contains(QStringLiteral("\"not-an-address\" is not a valid e-mail address"))) << k.Told();
  EXPECT_TRUE(k.Rows("Recipients.DBF").isEmpty());
  auto* recipients = k.OpenFromMenu<admin::TfrmRecipientGroups>(AdminWindow::Recipients);
  ASSERT_NE(recipients, nullptr);
  EXPECT_EQ(recipients->editRecipientEmail()->text(), QStringLiteral("not-an-address"));
  // The unsaved record is cancelled before the next call clicks Insert for a new one.
  recipients->ReciptientcxDBNavigator()->button(admin::RecordNavigator::Cancel)->click();

  const int omar = AddRecipientAndGroup(k, QStringLiteral("Omar"), QStringLiteral("omar@example.com"), QStringLiteral("Managers"));
  ASSERT_GT(omar, 0) << k.Told();
  // Still one error: the valid address adds none.
  ASSERT_EQ(k.prompts.errors.size(), 1) << k.Told();
  const QJsonArray recipientRows = k.Rows("Recipients.DBF");
  ASSERT_EQ(recipientRows.size(), 1);
  EXPECT_EQ(Field(recipientRows[0].toObject(), QStringLiteral("NAME")).toString(), QStringLiteral("Omar"));
  const QJsonArray groups = k.Rows("RecipientGroups.DBF");
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(Field(groups[0].toObject(), QStringLiteral("NAME")).toString(), QStringLiteral("Managers"));
  // GUSERS holds one bit per recipient ID. For ID 1 it is 2, and for ID 3 it is 8.
  EXPECT_EQ(Field(groups[0].toObject(), QStringLiteral("GUSERS")).toInteger(), qint64{1} << omar);
  // Space right after the save must not delete the group.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(recipients->isAncestorOf(focused));
  EXPECT_NE(focused, recipients->btnDelete());
  QTest::keyClick(focused, Qt::Key_Space);
  EXPECT_EQ(k.Rows("RecipientGroups.DBF").size(), 1);
}

TEST(DayOne, BranchSettingsAddAllStoresCopiesTheChainsBranches) {
  Korvane k;
  ASSERT_TRUE(k.StartAsAdministrator()) << k.Told();
  auto* settings = k.OpenFromMenu<admin::TfrmESTBCONFIGDef>(AdminWindow::BranchSettings);
  ASSERT_NE(settings, nullptr);
  settings->LoadStoreButton->click();
  EXPECT_TRUE(k.prompts.errors.isEmpty()) << k.Told();

  // Compared as sets of (branch, company) pairs, so row order does not matter and a stored
  // duplicate would not show.
  std::set<std::pair<int, int>> expected, stored;
  for (const Branch& b : LedgerBranches(k.chain())) expected.insert({b.estNo, b.cenNo});
  for (const QJsonValue& v : k.Rows("ESTBCONFIG.DBF"))
    stored.insert({Field(v.toObject(), QStringLiteral("EST_NO")).toInt(), Field(v.toObject(), QStringLiteral("CEN_NO")).toInt()});
  EXPECT_EQ(stored, expected);
}

// The filter window's dates typed as a user types them; the print goes to the preview with
// the ledger's figures; the filter saved after typing keeps the typed dates, and loads back.
TEST(DayOne, ReportWithTypedDatesPrintsTheLedgersFiguresAndItsSavedFilterKeepsThem) {
  Korvane k;
  ASSERT_TRUE(k.StartAsAdministrator()) << k.Told();
  reports::TfrmMain* w = OpenBranchSales(k);
  ASSERT_NE(w, nullptr);

  const QDate from(2016, 11, 1), to(2016, 11, 30);
  // Tab moves the focus away, and the edit commits the typed text only when it loses the focus.
  const auto typeDate = [](QDateEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
  };
  // The long form and the edit's own (locale) format.
  typeDate(w->editFromDate, QStringLiteral("1 Nov 2016"));
  typeDate(w->editToDate, QLocale().toString(to, w->editToDate->displayFormat()));
  EXPECT_EQ(w->editFromDate->date(), from);
  EXPECT_EQ(w->editToDate->date(), to);
  // Typing a date switches the range choice to manual.
  EXPECT_EQ(w->SetcxComboBox->currentText(), QStringLiteral("Set Manually"));

  // The e-mail note beside the dates blinks on the window's beat.
  QLabel* note = nullptr;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->text() == QStringLiteral("Date range for sending report by email ") && l->isVisibleTo(w)) note = l;
  ASSERT_NE(note, nullptr);
  // The blinker alternates the note's colour, so two steps bring back the colour it started with.
  EXPECT_TRUE(w->notesBlinker().timer()->isActive());
  const QColor before = note->palette().color(QPalette::WindowText);
  w->notesBlinker().Step();
  EXPECT_NE(note->palette().color(QPalette::WindowText), before);
  w->notesBlinker().Step();
  EXPECT_EQ(note->palette().color(QPalette::WindowText), before);

  // Starts true so that the check below fails unless the queued step actually ran during a
  // preview.
  bool progressShownDuringPreview = true;
  k.WhenModal([&](QDialog& preview) {
    progressShownDuringPreview = k.program->progressWindow().isVisible();
    return int(QDialog::Rejected);
  });
  w->btnPrint->click();
  // Answer pops the queued step when a modal window opens, so a step still queued means no preview
  // was shown.
  ASSERT_TRUE(k.steps.empty()) << "no preview opened: " << k.Told();
  EXPECT_FALSE(progressShownDuringPreview);
  EXPECT_FALSE(k.program->progressWindow().isVisible()) << "the progress window stays after the run";
  EXPECT_EQ(k.program->progressWindow().parentWidget(), &k.window());

  const reports::test::Ledger ledger(k.chain());
  // The expected rows are computed from the ledger on their own, not from the module.
  const auto expected = reports::test::ExpectedBranchSales(ledger, reports::test::SalesQuestion(from, to));
  const auto printed = reports::test::BranchRows(k.program->runtime().Module(1));
  ASSERT_FALSE(expected.empty());
  // Every branch is printed; those the ledger has no sales for (the empty and the missing
  // folder) with zeros.
  ASSERT_EQ(printed.size(), LedgerBranches(k.chain()).size());
  for (const auto& [estNo, e] : expected) ASSERT_EQ(printed.count(estNo), 1u) << estNo;
  for (const auto& [estNo, row] : printed) {
    SCOPED_TRACE(estNo);
    const auto e = expected.find(estNo);
    EXPECT_EQ(row.trans, e == expected.end() ? 0 : e->second.trans);
    // The ledger total is divided by 100 and compared within half a hundredth. A ledger total of
    // 12345 must print as 123.45.
    EXPECT_NEAR(row.total, e == expected.end() ? 0.0 : e->second.total / 100.0, 0.005);
  }

  SaveBranchSalesFilter(k, QStringLiteral("November"));
  ASSERT_TRUE(k.prompts.errors.isEmpty()) << k.Told();
  const QJsonArray masters = k.Rows("FilterMaster.DBF");
  ASSERT_EQ(masters.size(), 1);
  const int id = Field(masters[0].toObject(), QStringLiteral("ID")).toInt();
  std::map<QString, QString> details;
  for (const QJsonValue& v : k.Rows("FiltersDetail.DBF"))
    if (Field(v.toObject(), QStringLiteral("ID")).toInt() == id)
      details[Field(v.toObject(), QStringLiteral("FILTERNAME")).toString()] = Field(v.toObject(), QStringLiteral("FILTERVALU")).toString();
  EXPECT_EQ(details[QStringLiteral("DateRangID:")], QStringLiteral("0")) << "Set Manually";
  EXPECT_EQ(details[QStringLiteral("Date:")], QStringLiteral("2016-11-01 - 2016-11-30"));

  // Loaded back into a new window: the typed dates, not a range of today's.
  k.OpenReport(QStringLiteral("Branch Sales Comparison"));
  w = k.OpenReport(QStringLiteral("Branch Sales "));
  ASSERT_NE(w, nullptr);
  // The one saved filter is listed, and making it current loads its criteria into the window.
  ASSERT_EQ(w->reportsfilter->topLevelItemCount(), 1);
  w->reportsfilter->setCurrentItem(w->reportsfilter->topLevelItem(0));
  EXPECT_EQ(w->editFromDate->date(), from);
  EXPECT_EQ(w->editToDate->date(), to);
  EXPECT_EQ(w->SetcxComboBox->currentText(), QStringLiteral("Set Manually"));

  // Closed, its entry still highlighted: a click on the entry opens it again.
  QTreeWidgetItem* entry = k.dashboard().treeReps()->currentItem();
  ASSERT_NE(entry, nullptr);
  k.window().mdiArea()->closeAllSubWindows();
  // closeAllSubWindows only schedules the deletion, so OpenFilterWindow would still find the
  // window without this step.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the event loop frees it
  ASSERT_EQ(k.OpenFilterWindow(), nullptr);
  // The same entry, still current, must open a window again when clicked.
  k.ClickEntry(entry);
  EXPECT_NE(k.OpenFilterWindow(), nullptr);
}

// The dates typed at the keyboard as a window system delivers the keys (each to the widget
// that has the focus, Shift pressed on its own before a capital) are the dates the preview prints.
TEST(DayOne, DatesTypedAtTheKeyboardAreTheDatesPrinted) {
  Korvane k;
  ASSERT_TRUE(k.StartAsAdministrator()) << k.Told();
  reports::TfrmMain* w = OpenBranchSales(k);
  ASSERT_NE(w, nullptr);
  const struct {
    QDateEdit* edit;
    const char* typed;
    QDate taken;
  } dates[] = {{w->editFromDate, "1 Nov 2016", {2016, 11, 1}}, {w->editToDate, "30 Nov 2016", {2016, 11, 30}}};
  for (const auto& d : dates) {
    SCOPED_TRACE(d.typed);
    d.edit->setFocus();
    // Ctrl+A selects the edit's current text, so the typed date replaces it instead of joining it.
    ASSERT_TRUE(testsupport::KeyAtFocus(Qt::Key_A, Qt::ControlModifier));
    ASSERT_TRUE(testsupport::TypeAtFocus(QString::fromLatin1(d.typed)));
    ASSERT_TRUE(testsupport::KeyAtFocus(Qt::Key_Tab));
    EXPECT_EQ(d.edit->date(), d.taken);
  }
  EXPECT_EQ(w->SetcxComboBox->currentText(), QStringLiteral("Set Manually"));

  QStringList printed;
  k.WhenModal([&](QDialog& d) {
    // Only a preview's page texts are kept. Any other modal window leaves printed empty, and the
    // check below fails.
    if (auto* preview = dynamic_cast<reporting::PreviewWindow*>(&d)) printed = testing::PageTexts(preview->report());
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(w->btnPrint, Qt::LeftButton);
  ASSERT_TRUE(k.steps.empty()) << "no preview opened: " << k.Told();
  // The printed period is in day/month/year form.
  EXPECT_TRUE(printed.contains(QStringLiteral("01/11/2016 - 30/11/2016"))) << printed.join(u'|').toStdString();
}

// The weekday bit of Monday in a weekly trigger.
constexpr int kMonday = 2;

TEST(DayOne, TaskMadeThroughTheWizardWritesItsJobAndRows) {
  Korvane k;
  ASSERT_TRUE(k.StartAsAdministrator()) << k.Told();
  // The range is set to "Last Week" before the filter is saved, so the stored filter is a relative
  // one.
  SaveBranchSalesFilter(k, QStringLiteral("Last week"), [](reports::TfrmMain& w) {
    w.SetcxComboBox->setCurrentText(QStringLiteral("Last Week"));
  });
  ASSERT_GT(AddRecipientAndGroup(k, QStringLiteral("Omar"), QStringLiteral("omar@example.com"), QStringLiteral("Managers")), 0)
      << k.Told();
  // at(0) is the one filter and the one group this test has saved.
  const int filterId = Field(k.Rows("FilterMaster.DBF").at(0).toObject(), QStringLiteral("ID")).toInt();
  const int groupId = Field(k.Rows("RecipientGroups.DBF").at(0).toObject(), QStringLiteral("ID")).toInt();

  auto* tasks = k.OpenFromMenu<TTaskSchedulerForm>(AdminWindow::TaskList);
  ASSERT_NE(tasks, nullptr);
  QString comment;
  // The step must be queued before acNew opens the wizard. Answer takes steps from the queue when
  // the modal window opens, and it records a failure when the queue is empty.
  k.WhenModal(testing::PlayWizard([&](TNewTaskWizard& w) {
    comment = w.memComments()->toPlainText();
    testing::FinishTask(w, {.name = QStringLiteral("Weekly branch sales"), .filters = {QStringLiteral("Last week")},
                            .group = QStringLiteral("Managers"), .exportType = 1,
                            .comment = QStringLiteral("Sales of last week"), .schedule = QStringLiteral("Weekly"),
                            .details = [](TriggerPanelsWidget& p) {
                              // Monday alone is ticked, so daysOfTheWeek must equal kMonday's bit,
                              // 2.
                              p.dtStartTimeWeekly()->setTime(QTime(7, 0));
                              p.dayBox(kMonday)->click();
                            }});
  }));
  tasks->acNew()->trigger();
  ASSERT_TRUE(k.steps.empty()) << "the wizard did not open: " << k.Told();
  ASSERT_TRUE(k.prompts.errors.isEmpty()) << k.Told();
  EXPECT_EQ(comment, QString()) << "the comment (the mail's body) starts empty";

  const QJsonArray taskRows = k.Rows("Task.DBF");
  ASSERT_EQ(taskRows.size(), 1);
  const QJsonObject task = taskRows[0].toObject();
  // The task row stores the name lower-cased, while the scheduled job and its /TaskName argument
  // keep it as typed.
  EXPECT_EQ(Field(task, QStringLiteral("TASKNAME")).toString(), QStringLiteral("weekly branch sales"));
  EXPECT_EQ(Field(task, QStringLiteral("RECGROUPID")).toInt(), groupId);
  EXPECT_EQ(Field(task, QStringLiteral("EXPORTTYPE")).toInt(), 1);
  EXPECT_EQ(Field(task, QStringLiteral("COMMENT")).toString(), QStringLiteral("Sales of last week"));
  const QJsonArray reportRows = k.Rows("TaskReports.DBF");
  ASSERT_EQ(reportRows.size(), 1);
  EXPECT_EQ(Field(reportRows[0].toObject(), QStringLiteral("TASKID")).toInt(), Field(task, QStringLiteral("ID")).toInt());
  EXPECT_EQ(Field(reportRows[0].toObject(), QStringLiteral("FILTERID")).toInt(), filterId);
  // The job is looked up in the installation's job folder under the name as typed.
  const std::optional<scheduler::ScheduledJob> job =
      scheduler::JobFolder::OfInstallation(k.folder()).Find(QStringLiteral("Weekly branch sales"));
  ASSERT_TRUE(job.has_value());
  ASSERT_EQ(job->actions.size(), 1u);
  EXPECT_EQ(job->actions[0].arguments, QStringList{QStringLiteral("/TaskName=Weekly branch sales")});
  ASSERT_EQ(job->triggers.size(), 1u);
  EXPECT_EQ(job->triggers[0].type, scheduler::TTriggerType::ttWeekly);
  EXPECT_EQ(job->triggers[0].startTime, QTime(7, 0));
  EXPECT_EQ(job->triggers[0].details.daysOfTheWeek, kMonday);
  EXPECT_EQ(tasks->model().rowCount(), 1) << "the task list shows the new task";
}

TEST(DayOne, LogoutAndLoginAsTheNewUserNarrowsTheRights) {
  Korvane k;
  ASSERT_TRUE(k.StartAsAdministrator()) << k.Told();
  const FirstDay made = DefineLevelAndUser(k);
  ASSERT_TRUE(k.prompts.errors.isEmpty()) << k.Told();
  const int rania = Field(UserNamed(k.Rows("AGENTS.DBF"), QStringLiteral("Rania")), QStringLiteral("ID")).toInt();
  // A missing Rania reads as ID 0 through Field and fails here.
  ASSERT_GT(rania, 2);

  // The login is queued before the logout because the logout brings up the login dialog, which
  // Answer fills from the logins queue.
  k.WillLogin(QString::number(rania), QStringLiteral("s3cret"));
  k.window().actLogout()->trigger();
  ASSERT_TRUE(k.prompts.errors.isEmpty()) << k.Told();
  EXPECT_EQ(k.program->runtime().state().ViCurrentUserLevel, made.levelId);
  // Her level ticked only report 1, so the dashboard lists that key alone, and the administration
  // actions are disabled.
  EXPECT_EQ(k.dashboard().ListedKeys(), std::vector<int>{1});
  for (QAction* a : k.window().AdministrationActions()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_TRUE(k.window().UserLabelBlinks());

  // Her filter window offers only her branch.
  reports::TfrmMain* w = k.OpenReport(QStringLiteral("Branch Sales "));
  ASSERT_NE(w, nullptr);
  std::vector<int> offered;
  // As in BranchNode, only nodes with a parent count as branches.
  for (QTreeWidgetItemIterator it(w->CompainesRzCheckTree); *it; ++it)
    if ((*it)->parent()) offered.push_back((*it)->data(0, Qt::UserRole).toInt());
  EXPECT_EQ(offered, std::vector<int>{made.branch.estNo});
}

}  // namespace
}  // namespace orv::console::acceptance
