#include "console/tasks/wizard/task_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "console/tasks/mailing_job.h"
#include "console/tasks/trigger_page.h"
#include "console/tasks/trigger_panels.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "scheduler/job_folder.h"
#include "scheduler/schedule.h"

namespace orv::console {

using scheduler::ScheduledJob;
using scheduler::Trigger;
using scheduler::TTriggerType;

namespace {

// The schedule list of the Task Name page and the trigger type of each entry ("Monthly" is by
// date until "T&he" is chosen on the Trigger Details page).
struct ScheduleEntry {
  const char* text;
  TTriggerType type;
};
constexpr ScheduleEntry kScheduleEntries[] = {
    {"One time only", TTriggerType::ttOnce},
    {"Daily", TTriggerType::ttDaily},
    {"Weekly", TTriggerType::ttWeekly},
    {"Monthly", TTriggerType::ttMonthlyDate},
    {"Wen my computer starts", TTriggerType::ttAtStartup},
    {"When I log on", TTriggerType::ttAtLogon},
    {"Wnen Idle", TTriggerType::ttOnIdle},
    {"On connection to user session", TTriggerType::ttOnConnect},
    {"On disconnect from user session", TTriggerType::ttOnDisconnect},
    {"On workstation lock", TTriggerType::ttOnLock},
    {"On workstation unlock", TTriggerType::ttOnUnlock},
};

// The export types of the lookup and the value each stores.
struct ExportEntry {
  const char* text;
  int value;
};
constexpr ExportEntry kExportTypes[] = {{"As XLSX file", 0}, {"As PDF file", 1}};

const QString kEventTriggerReason =
    QStringLiteral("Tasks here are started by the job runner at set times only; this event never starts one.");

constexpr int kSessionConnection = 2;  // the connection type an event trigger of a session gets

QLabel* Text(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QWidget* Page(const char* objectName, const QString& caption, QStackedWidget* stack) {
  auto* page = new QWidget(stack);
  page->setObjectName(QLatin1String(objectName));
  page->setWindowTitle(caption);  // the page's caption; the wizard shows no tabs
  stack->addWidget(page);
  return page;
}

}  // namespace

bool RunNewTaskWizard(TaskWizardEnv& env, QWidget* parent) {
  TNewTaskWizard wizard(env, parent);
  env.events.prompts().ExecModal(wizard);
  return wizard.taskSaved();
}

TNewTaskWizard::TNewTaskWizard(TaskWizardEnv& env, QWidget* parent)
    : QDialog(parent),
      env_(env),
      pages_(new QStackedWidget(this)),
      btnBack_(new QPushButton(tr("< &Back"), this)),
      btnNext_(new QPushButton(tr("&Next >"), this)),
      btnCancel_(new QPushButton(tr("Cancel"), this)) {
  setObjectName(QStringLiteral("NewTaskWizard"));
  setWindowTitle(tr("Scheduled task wizard"));
  tsStartPage_ = BuildStartPage();
  tsCustomData_ = BuildCustomData();
  tsTaskName_ = BuildTaskName();
  tsTriggerDetails_ = BuildTriggerDetails();
  tsFinished_ = BuildFinished();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnBack_);
  buttons->addWidget(btnNext_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(buttons);
  btnNext_->setDefault(true);

  framework::TOVApplicationEvents& events = env_.events;
  connect(btnNext_, &QPushButton::clicked, this, framework::Guarded(events, this, [this] { btnNextClick(); }));
  connect(btnBack_, &QPushButton::clicked, this, framework::Guarded(events, this, [this] { btnBackClick(); }));
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);  // nothing is stored before Finish
  connect(edtTaskName_, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
  connect(memComments_, &QPlainTextEdit::textChanged, this, [this] { UpdateActions(); });
  connect(groups_, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
  connect(reports_, &QListWidget::itemChanged, this, [this] { UpdateActions(); });
  connect(schedule_, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });  // ComboBox1Select
  connect(panels_, &TriggerPanelsWidget::panelsChanged, this, [this] { UpdateActions(); });

  ShowPage(tsStartPage_);
}

TNewTaskWizard::~TNewTaskWizard() = default;

QWidget* TNewTaskWizard::BuildStartPage() {
  QWidget* page = Page("tsStartPage", tr("Start Page"), pages_);
  const QString title = env_.applicationTitle.isEmpty() ? QStringLiteral("Orvenstar Reports") : env_.applicationTitle;
  lblStart_ = Text(tr("This wizard helps you to schedule a task for %1.").arg(title), page);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(lblStart_);
  layout->addWidget(Text(tr("You select the program you want Windows to run, and then schedule it for a convenient time."), page));
  layout->addStretch();
  layout->addWidget(Text(tr("Click Next to continue."), page));
  return page;
}

QWidget* TNewTaskWizard::BuildCustomData() {
  QWidget* page = Page("tsCustomData", tr("Custom Data"), pages_);
  edtTaskName_ = new QLineEdit(page);
  reports_ = new QListWidget(page);
  groups_ = new QComboBox(page);
  exportTypes_ = new QComboBox(page);
  // The comment becomes the body of every mail the task sends: it starts empty.
  memComments_ = new QPlainTextEdit(page);
  highest_ = new QCheckBox(tr("Run with highest privileges"), page);
  for (const ExportEntry& e : kExportTypes) exportTypes_->addItem(tr(e.text), e.value);
  exportTypes_->setCurrentIndex(-1);  // none chosen: the save names it
  FillReportsList();
  FillRecipientGroups();

  auto* nameLabel = Text(tr("&Type a name for this task.  The task name can be the same name as the report filter name."), page);
  nameLabel->setBuddy(edtTaskName_);
  auto* reportsLabel = new QLabel(tr(" S&aved \nReports:"), page);
  reportsLabel->setBuddy(reports_);
  auto* commentsLabel = new QLabel(tr("C&omments:"), page);
  commentsLabel->setBuddy(memComments_);
  auto* grid = new QGridLayout(page);
  grid->addWidget(nameLabel, 0, 0, 1, 2);
  grid->addWidget(edtTaskName_, 1, 0, 1, 2);
  grid->addWidget(reportsLabel, 2, 0, Qt::AlignTop);
  grid->addWidget(reports_, 2, 1);
  grid->addWidget(new QLabel(tr("Select Recipient Group:"), page), 3, 0);
  grid->addWidget(groups_, 3, 1);
  grid->addWidget(new QLabel(tr("Send By email as (Export type )"), page), 4, 0);
  grid->addWidget(exportTypes_, 4, 1);
  grid->addWidget(commentsLabel, 5, 0, Qt::AlignTop);
  grid->addWidget(memComments_, 5, 1);
  grid->addWidget(highest_, 6, 1);
  return page;
}

QWidget* TNewTaskWizard::BuildTaskName() {
  QWidget* page = Page("tsTaskName", tr("Task Name"), pages_);
  schedule_ = new QComboBox(page);
  for (const ScheduleEntry& e : kScheduleEntries) schedule_->addItem(tr(e.text), static_cast<int>(e.type));
  // The job runner starts a job at its times only; an event entry is shown, but cannot be
  // chosen, and says why.
  auto* entries = qobject_cast<QStandardItemModel*>(schedule_->model());
  for (int i = 0; i < schedule_->count(); ++i) {
    if (scheduler::IsTimeTrigger(static_cast<TTriggerType>(schedule_->itemData(i).toInt()))) continue;
    QStandardItem* entry = entries->item(i);
    entry->setEnabled(false);
    entry->setToolTip(kEventTriggerReason);
  }
  schedule_->setCurrentIndex(0);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(tr("Perform this task:"), page));
  layout->addWidget(schedule_);
  layout->addStretch();
  return page;
}

QWidget* TNewTaskWizard::BuildTriggerDetails() {
  QWidget* page = Page("tsTriggerDetails", tr("Trigger Details"), pages_);
  panels_ = new TriggerPanelsWidget(page);
  // Every date and time starts at the wizard's opening; the month day starts at 1.
  const QDateTime now = env_.now();
  panels_->setPanels({.startDate = now.date(), .startTime = QTime(now.time().hour(), now.time().minute()), .monthDays = 1});
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(panels_);
  return page;
}

QWidget* TNewTaskWizard::BuildFinished() {
  QWidget* page = Page("tsFinished", tr("Finish"), pages_);
  lblTaskResult_ = Text(QString(), page);
  lblTaskNextTime_ = Text(QString(), page);
  btnAdvanced_ = new QPushButton(tr("&Advanced..."), page);
  lblAdvanced_ = Text(tr("Click Advanced to set up additional properties for this task."), page);
  // The properties dialog edits the rest of the job once it is saved: no Advanced pages here.
  btnAdvanced_->hide();
  lblAdvanced_->hide();
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Text(tr("You have successfully scheduled the following task:"), page));
  layout->addWidget(lblTaskResult_);
  layout->addWidget(Text(tr("Windows will perform this task:"), page));
  layout->addWidget(lblTaskNextTime_);
  layout->addWidget(lblAdvanced_);
  layout->addWidget(btnAdvanced_, 0, Qt::AlignLeft);
  layout->addStretch();
  layout->addWidget(Text(tr("Click Finish to add this task to your schedule."), page));
  return page;
}

void TNewTaskWizard::FillReportsList() {
  for (const SavedFilterRef& f : SavedFilters(env_.dm)) {
    auto* item = new QListWidgetItem(f.name, reports_);
    item->setData(Qt::UserRole, f.id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TNewTaskWizard::FillRecipientGroups() {
  for (const RecipientGroupRef& g : RecipientGroups(env_.dm)) groups_->addItem(g.name, g.id);
  groups_->setCurrentIndex(-1);
}

void TNewTaskWizard::ShowPage(QWidget* page) {
  pages_->setCurrentWidget(page);
  UpdateButtons();
  UpdateActions();
}

void TNewTaskWizard::UpdateButtons() {
  // Highest privileges are only asked for by an administrator; the job runner still never
  // runs a job as root, the request is kept with the job.
  highest_->setEnabled(env_.administrator);
  if (!env_.administrator) highest_->setChecked(false);
  QWidget* page = pages_->currentWidget();
  btnBack_->setEnabled(page != tsStartPage_);
  btnNext_->setText(page == tsFinished_ ? tr("&Finish") : tr("&Next >"));
}

void TNewTaskWizard::UpdateActions() {
  QWidget* page = pages_->currentWidget();
  bool next = true;
  if (page == tsCustomData_)
    next = !memComments_->toPlainText().isEmpty() && !edtTaskName_->text().isEmpty() && !groups_->currentText().isEmpty() &&
           reports_->count() > 0;
  else if (page == tsTaskName_)
    next = schedule_->currentIndex() >= 0 && !edtTaskName_->text().isEmpty() &&
           scheduler::IsTimeTrigger(static_cast<TTriggerType>(schedule_->currentData().toInt()));
  else if (page == tsTriggerDetails_)
    next = panels_->complete();
  btnNext_->setEnabled(next);
}

TTriggerType TNewTaskWizard::GetTriggerType() const {
  if (schedule_->currentIndex() < 0) return TTriggerType::ttOnce;
  const auto type = static_cast<TTriggerType>(schedule_->currentData().toInt());
  if (type == TTriggerType::ttMonthlyDate && panels_->rbMonthlyDow()->isChecked()) return TTriggerType::ttMonthlyDow;
  return type;
}

std::vector<SavedFilterRef> TNewTaskWizard::TickedFilters() const {
  std::vector<SavedFilterRef> ticked;
  for (int i = 0; i < reports_->count(); ++i) {
    const QListWidgetItem* item = reports_->item(i);
    if (item->checkState() == Qt::Checked) ticked.push_back({item->data(Qt::UserRole).toInt(), item->text()});
  }
  return ticked;
}

TaskRecord TNewTaskWizard::Record() const {
  TaskRecord r;
  r.recGroupId = groups_->currentIndex() >= 0 ? groups_->currentData().toInt() : 0;
  r.exportType = exportTypes_->currentIndex() >= 0 ? exportTypes_->currentData().toInt() : -1;
  r.comment = memComments_->toPlainText();
  return r;
}

QDate TNewTaskWizard::Today() const { return env_.now().date(); }

void TNewTaskWizard::btnNextClick() {
  QWidget* page = pages_->currentWidget();
  if (page == tsFinished_) {
    SaveTask();
    saved_ = true;
    accept();
    return;
  }
  // Nothing is written here: the checks of the save name what is missing while the user can
  // still fix it.
  if (page == tsCustomData_) CheckTask(env_.dm, edtTaskName_->text(), Record(), TickedFilters());
  StepForward();
}

void TNewTaskWizard::StepForward() {
  QWidget* page = pages_->currentWidget();
  if (page == tsStartPage_) {
    ShowPage(tsCustomData_);
  } else if (page == tsCustomData_) {
    ShowPage(tsTaskName_);
  } else if (page == tsTaskName_) {
    FTriggerType = GetTriggerType();
    CreateTask();
    if (!FTask) return;  // the replacement was declined
    Trigger& t = FTask->triggers.front();
    panels_->setType(FTriggerType);
    if (!scheduler::IsTimeTrigger(FTriggerType)) {
      // An event trigger has no details: straight to the Finish page.
      t.startTime = env_.now().time();
      t.userName.clear();
      t.connectionType = kSessionConnection;
      ShowPage(tsFinished_);
    } else {
      ShowPage(tsTriggerDetails_);
    }
  } else if (page == tsTriggerDetails_) {
    FTriggerType = GetTriggerType();
    TriggerPanels p = panels_->panels();
    p.type = FTriggerType;
    Trigger& t = FTask->triggers.front();
    t.type = FTriggerType;
    t = StoreTrigger(p, t, Today());
    ShowPage(tsFinished_);
  }
  ShowResult();
}

void TNewTaskWizard::CreateTask() {
  if (FTask) return;
  const QString name = edtTaskName_->text();
  const scheduler::JobFolder jobs = scheduler::JobFolder::OfInstallation(env_.programFolder);
  const std::optional<ScheduledJob> existing = jobs.Find(name);
  if (existing &&
      !env_.events.prompts().Confirm(this, tr("A task with the name %1 already exists.  Do you want to replace it?").arg(name)))
    return;
  Trigger trigger;
  trigger.type = FTriggerType;
  trigger.beginDate = Today();
  ScheduledJob job = MailingJob(name, env_.programFolder, memComments_->toPlainText(), trigger);
  if (existing) {
    // The replaced job keeps its settings; its program, schedule and comment are the wizard's.
    job.flags = existing->flags;
    job.timeProperties = existing->timeProperties;
  }
  job.runLevel = highest_->isChecked() && env_.administrator ? 1 : 0;
  FTask = std::move(job);
}

void TNewTaskWizard::ShowResult() {
  if (!FTask) return;
  lblTaskResult_->setText(edtTaskName_->text());
  lblTaskNextTime_->setText(scheduler::TriggerString(FTask->triggers.front()));
}

void TNewTaskWizard::SaveTask() {
  const QString name = edtTaskName_->text();
  const TaskRecord record = Record();
  const std::vector<SavedFilterRef> filters = TickedFilters();
  CheckTask(env_.dm, name, record, filters);
  const scheduler::JobFolder jobs = scheduler::JobFolder::OfInstallation(env_.programFolder);
  const std::optional<ScheduledJob> earlier = jobs.Find(name);
  // The job first (whole or not at all), then the rows; rows that cannot be written put the
  // earlier job back, so a failed Finish leaves the installation as it was.
  jobs.Save(*FTask);
  try {
    console::SaveTask(env_.dm, name, record, filters);
  } catch (...) {
    try {
      if (earlier)
        jobs.Save(*earlier);
      else
        jobs.Remove(name);
    } catch (const std::exception&) {
      // The rows' error is the one the user is told.
    }
    throw;
  }
}

void TNewTaskWizard::ReleaseTask() { FTask.reset(); }

void TNewTaskWizard::btnBackClick() {
  QWidget* page = pages_->currentWidget();
  if (page == tsTriggerDetails_) {
    // The next Next on the Task Name page asks for the job again (the name may have changed).
    ReleaseTask();
    ShowPage(tsTaskName_);
  } else if (page == tsFinished_) {
    ShowPage(tsTriggerDetails_);  // also when an event trigger skipped it
  } else if (page == tsTaskName_) {
    ShowPage(tsCustomData_);
  } else if (page == tsCustomData_) {
    ShowPage(tsStartPage_);
  }
}

}  // namespace orv::console
