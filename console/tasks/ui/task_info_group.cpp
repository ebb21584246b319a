/*
 * Shows the mailing task stored for a job and lets the user change its recipient group, its
 * comment and the saved filters it mails. Load resets the widgets, fills the group combo and the
 * filter checklist from the store, and copies the first task row found for the job into task_.
 * Edit and Save toggle editing_. Each state change ends with SetButtons, which derives every
 * input's enabled or read-only state from task_ and editing_. Save writes through UpdateTask and
 * only afterwards copies the written values into task_.
 */
#include "console/tasks/ui/task_info_group.h"

#include <QComboBox>
#include <algorithm>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "framework/user_prompts.h"

namespace orv::console {

namespace {
// The data role under which each checklist item keeps its saved filter's id; Save reads the ids
// back through the same role, so both sides must use this constant.
constexpr int kIdRole = Qt::UserRole;
}

TaskInfoGroup::TaskInfoGroup(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : QGroupBox(QStringLiteral("Update Task Informations"), parent), dm_(dm), prompts_(prompts) {
  setObjectName(QStringLiteral("RzGroupBox1"));
  ReportscxCheckListBox = new QListWidget(this);
  ReportscxCheckListBox->setObjectName(QStringLiteral("ReportscxCheckListBox"));
  RecipientGroupsDBLookup = new QComboBox(this);
  RecipientGroupsDBLookup->setObjectName(QStringLiteral("RecipientGroupsDBLookup"));
  DBLookupComboBox1 = new QComboBox(this);
  DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
  // The item data 0 and 1 are what Load matches task_->exportType against with findData; a stored
  // type other than these leaves the combo blank.
  DBLookupComboBox1->addItem(QStringLiteral("As XLSX file"), 0);
  DBLookupComboBox1->addItem(QStringLiteral("As PDF file"), 1);
  DBLookupComboBox1->setEnabled(false);
  RzDBMemo1 = new QPlainTextEdit(this);
  RzDBMemo1->setObjectName(QStringLiteral("RzDBMemo1"));
  EditTaskRzBitBtn = new QPushButton(QStringLiteral("Edit "), this);
  EditTaskRzBitBtn->setObjectName(QStringLiteral("EditTaskRzBitBtn"));
  SaveTaskRzBitBtn = new QPushButton(QStringLiteral("Save"), this);
  SaveTaskRzBitBtn->setObjectName(QStringLiteral("SaveTaskRzBitBtn"));

  auto* form = new QFormLayout(this);
  auto* reportsLabel = new QLabel(QStringLiteral(" S&aved \nReports:"), this);
  reportsLabel->setBuddy(ReportscxCheckListBox);
  form->addRow(reportsLabel, ReportscxCheckListBox);
  form->addRow(QStringLiteral("Select Recipient Group:"), RecipientGroupsDBLookup);
  form->addRow(QStringLiteral("Send By email as (Export type )"), DBLookupComboBox1);
  auto* commentLabel = new QLabel(QStringLiteral("C&omments:"), this);
  commentLabel->setBuddy(RzDBMemo1);
  form->addRow(commentLabel, RzDBMemo1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(EditTaskRzBitBtn);
  buttons->addWidget(SaveTaskRzBitBtn);
  form->addRow(buttons);

  connect(EditTaskRzBitBtn, &QPushButton::clicked, this, &TaskInfoGroup::EditTaskRzBitBtnClick);
  connect(SaveTaskRzBitBtn, &QPushButton::clicked, this, &TaskInfoGroup::SaveTaskRzBitBtnClick);
  // Run once here so the group starts in the no-task state: Edit is disabled because task_ is
  // empty, and Save and the inputs are disabled because editing_ is false.
  SetButtons();
}

void TaskInfoGroup::Load(const QString& jobName) {
  // Any open edit and the previous task are dropped first, so if a store call below throws, task_
  // is empty and no edit is open.
  editing_ = false;
  task_.reset();
  ReportscxCheckListBox->clear();
  RecipientGroupsDBLookup->clear();
  RzDBMemo1->clear();
  for (const RecipientGroupRef& g : RecipientGroups(dm_)) RecipientGroupsDBLookup->addItem(g.name, g.id);
  // Index -1 shows no group until a task row picks one; Save reads -1 as keeping the stored group.
  RecipientGroupsDBLookup->setCurrentIndex(-1);
  DBLookupComboBox1->setCurrentIndex(-1);

  const std::vector<TaskRecord> rows = FindTasks(dm_, jobName);
  std::vector<SavedFilterRef> mailed;
  if (!rows.empty()) {
    task_ = rows.front();
    mailed = TaskFilters(dm_, task_->id);
    // findData gives -1 when the stored group id is not among the listed groups, which blanks the
    // combo; Save then keeps task_->recGroupId.
    RecipientGroupsDBLookup->setCurrentIndex(RecipientGroupsDBLookup->findData(task_->recGroupId));
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(task_->exportType));
    RzDBMemo1->setPlainText(task_->comment);
  }
  // Every saved filter is listed, and ticked only when its id is among the task's filters; without
  // a task row `mailed` stays empty and nothing is ticked. Example: filters 3, 5 and 8 with a task
  // mailing 5 give three items with only the second ticked.
  for (const SavedFilterRef& f : SavedFilters(dm_)) {
    auto* item = new QListWidgetItem(f.name, ReportscxCheckListBox);
    item->setData(kIdRole, f.id);
    const bool ticked = std::any_of(mailed.begin(), mailed.end(), [&](const SavedFilterRef& m) { return m.id == f.id; });
    // The items are checkable but not selectable; outside editing SetButtons disables the whole
    // list, so ticks cannot change then.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
  SetButtons();
}

// Without a task row there is nothing to update, so editing never starts.
void TaskInfoGroup::EditTaskRzBitBtnClick() {
  if (!task_) return;
  editing_ = true;
  SetButtons();
}

void TaskInfoGroup::SaveTaskRzBitBtnClick() {
  // Guards direct calls as well as the button: nothing is written without a task or outside
  // editing.
  if (!task_ || !editing_) return;
  std::vector<SavedFilterRef> ticked;
  // Gathers the ticked items' ids and names in list order; only items whose check state is
  // Qt::Checked count.
  for (int i = 0; i < ReportscxCheckListBox->count(); ++i) {
    const QListWidgetItem* item = ReportscxCheckListBox->item(i);
    if (item->checkState() == Qt::Checked) ticked.push_back({item->data(kIdRole).toInt(), item->text()});
  }
  // Checked before anything is written: a task without reports would mail nothing.
  if (ticked.empty()) {
    prompts_.ShowWarning(this, QStringLiteral("Select at least one saved report for the task."));
    return;
  }
  // A group no longer listed (deleted since) stays as stored until another one is chosen.
  const int group = RecipientGroupsDBLookup->currentIndex() < 0 ? task_->recGroupId : RecipientGroupsDBLookup->currentData().toInt();
  try {
    // The id UpdateTask returns replaces task_->id, so a later Save addresses that row. If it
    // throws, task_ is unchanged and editing_ stays true, so the user can correct the input and
    // save again.
    task_->id = UpdateTask(dm_, task_->id, group, RzDBMemo1->toPlainText(), ticked);
  } catch (const std::exception& e) {
    prompts_.ShowError(this, QStringLiteral("Update Task Informations"), QString::fromStdString(e.what()));
    return;
  }
  // The copy in task_ is updated only after the write succeeded.
  task_->recGroupId = group;
  task_->comment = RzDBMemo1->toPlainText();
  editing_ = false;
  SetButtons();
}

// Edit needs a task and no open edit; Save, the group combo, the comment and the checklist follow
// editing_ alone. The export type combo is not touched here, so it stays disabled as the
// constructor left it.
void TaskInfoGroup::SetButtons() {
  EditTaskRzBitBtn->setEnabled(task_ && !editing_);
  SaveTaskRzBitBtn->setEnabled(editing_);
  RecipientGroupsDBLookup->setEnabled(editing_);
  RzDBMemo1->setReadOnly(!editing_);
  ReportscxCheckListBox->setEnabled(editing_);
}

}  // namespace orv::console
