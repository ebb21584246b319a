/*
 * Edits a list of job actions: a two-column grid lists them, and a stacked page below shows the
 * editors for the chosen row's kind (program, mail or message) or an empty page. current_ is a
 * 1-based row with 0 for none; the editors show actions_[current_ - 1], and StoreAction writes
 * them back before another row is selected, before a row is added and when Actions() is read.
 * selecting_ blocks the grid's currentCellChanged handler while the code itself moves the current
 * cell. ArgumentsText and ArgumentsOf turn an argument list into one editable line and back.
 */
#include "console/tasks/ui/task_actions_page.h"

#include <QDialogButtonBox>
#include <algorithm>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "console/tasks/ui/task_info_group.h"
#include "framework/user_prompts.h"

namespace orv::console {

using scheduler::ActionKind;
using scheduler::JobAction;

// Text for the Action column; a kind outside the switch gives an empty text.
QString ActionKindText(ActionKind kind) {
  switch (kind) {
    case ActionKind::Exec: return QStringLiteral("Start a programm");
    case ActionKind::EMail: return QStringLiteral("Send E-mail");
    case ActionKind::Message: return QStringLiteral("Display message");
  }
  return QString();
}

// Text for the Details column: the program with its quoted arguments, the recipient, or the
// message title.
QString ActionDescription(const JobAction& action) {
  switch (action.kind) {
    case ActionKind::Exec: {
      const QString args = ArgumentsText(action.arguments);
      return args.isEmpty() ? action.program : action.program + QLatin1Char(' ') + args;
    }
    case ActionKind::EMail: return QStringLiteral("To: %1").arg(action.mailTo);
    case ActionKind::Message: return action.messageTitle;
  }
  return QString();
}

QString ArgumentsText(const QStringList& arguments) {
  QStringList parts;
  for (const QString& a : arguments) {
    // An argument stays bare only when it is nonempty with no white space or double quote;
    // otherwise it is wrapped in quotes with each inner quote doubled, so a b becomes "a b" and an
    // empty argument becomes "".
    const bool plain = !a.isEmpty() && std::none_of(a.begin(), a.end(), [](QChar c) { return c.isSpace() || c == QLatin1Char('"'); });
    parts << (plain ? a : QLatin1Char('"') + QString(a).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"'));
  }
  return parts.join(QLatin1Char(' '));
}

// White space outside quotes ends an argument, a quote opens or closes quoting anywhere in an
// argument, and inside quotes a doubled quote is one quote. So ab "c d" "" gives ab, c d and an
// empty argument, kept because the quote set inArg; an unclosed quote keeps the rest of the text
// in the last argument.
QStringList ArgumentsOf(const QString& text) {
  QStringList out;
  QString arg;
  bool inArg = false, quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != QLatin1Char('"')) {
        arg += c;
      } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        arg += c;  // a quote written twice inside quotes is one quote
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = inArg = true;
    } else if (c.isSpace()) {
      // Runs of white space give no empty arguments, since inArg is already false after the first.
      if (inArg) out << arg;
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  // The last argument has no trailing blank to end it.
  if (inArg) out << arg;
  return out;
}

TSelectActionsForm::TSelectActionsForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select Action"));
  rbRunApplication = new QRadioButton(QStringLiteral("Run application"), this);
  rbSendMail = new QRadioButton(QStringLiteral("Send E-Mail"), this);
  rbShowMessage = new QRadioButton(QStringLiteral("Show Message"), this);
  // Run application starts checked, so accepting without a change chooses Exec.
  rbRunApplication->setChecked(true);
  auto* buttons = new QDialogButtonBox(this);
  btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnOk->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  for (QWidget* w : {static_cast<QWidget*>(rbRunApplication), static_cast<QWidget*>(rbSendMail), static_cast<QWidget*>(rbShowMessage),
                     static_cast<QWidget*>(buttons)})
    layout->addWidget(w);
}

// Exec is the result whenever neither other button is checked.
ActionKind TSelectActionsForm::Chosen() const {
  if (rbSendMail->isChecked()) return ActionKind::EMail;
  if (rbShowMessage->isChecked()) return ActionKind::Message;
  return ActionKind::Exec;
}

TaskActionsPage::TaskActionsPage(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), dm_(dm), prompts_(prompts) {
  setObjectName(QStringLiteral("PanelVistaTasks"));
  StringGrid1 = new QTableWidget(0, 2, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("Details")});
  StringGrid1->setColumnWidth(0, 100);
  StringGrid1->setColumnWidth(1, 180);
  StringGrid1->verticalHeader()->setDefaultSectionSize(18);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setMaximumHeight(110);
  btnAddAction = new QPushButton(QStringLiteral("&Add"), this);
  btnAddAction->setObjectName(QStringLiteral("btnAddAction"));
  btDeleteAction = new QPushButton(QStringLiteral("&Delete"), this);
  btDeleteAction->setObjectName(QStringLiteral("btDeleteAction"));

  const auto edit = [](QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  PanelExec = new QWidget(this);
  PanelExec->setObjectName(QStringLiteral("PanelExec"));
  LabeledEditName = edit(PanelExec, "LabeledEditName");
  Button1 = new QPushButton(QStringLiteral("Browse..."), PanelExec);
  Button1->setObjectName(QStringLiteral("Button1"));
  LabeledEditParameters = edit(PanelExec, "LabeledEditParameters");
  LabeledEditWorkDir = edit(PanelExec, "LabeledEditWorkDir");
  // The group is loaded with the job name each time a program action is shown.
  RzGroupBox1 = new TaskInfoGroup(dm_, prompts_, PanelExec);
  auto* execForm = new QFormLayout(PanelExec);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(LabeledEditName, 1);
  nameRow->addWidget(Button1);
  // The edit shares its row with "Browse...": the label names the edit as its buddy itself, or
  // it would show its access letter's "&".
  auto* nameLabel = new QLabel(QStringLiteral("&Name:"), PanelExec);
  nameLabel->setBuddy(LabeledEditName);
  execForm->addRow(nameLabel, nameRow);
  execForm->addRow(QStringLiteral("&Parameters:"), LabeledEditParameters);
  execForm->addRow(QStringLiteral("&Start in:"), LabeledEditWorkDir);
  execForm->addRow(RzGroupBox1);

  PanelEMail = new QWidget(this);
  PanelEMail->setObjectName(QStringLiteral("PanelEMail"));
  EditFrom = edit(PanelEMail, "EditFrom");
  EditTo = edit(PanelEMail, "EditTo");
  EditSubject = edit(PanelEMail, "EditSubject");
  EditMailMessage = new QPlainTextEdit(PanelEMail);
  EditMailMessage->setObjectName(QStringLiteral("EditMailMessage"));
  EditSMTPServer = edit(PanelEMail, "EditSMTPServer");
  auto* mailForm = new QFormLayout(PanelEMail);
  mailForm->addRow(QStringLiteral("&From:"), EditFrom);
  mailForm->addRow(QStringLiteral("&To:"), EditTo);
  mailForm->addRow(QStringLiteral("&Subject:"), EditSubject);
  mailForm->addRow(QStringLiteral("&Message:"), EditMailMessage);
  mailForm->addRow(QStringLiteral("SMT&P Server:"), EditSMTPServer);

  PanelMessageBox = new QWidget(this);
  PanelMessageBox->setObjectName(QStringLiteral("PanelMessageBox"));
  EditMessageTitle = edit(PanelMessageBox, "EditMessageTitle");
  EditMessage = new QPlainTextEdit(PanelMessageBox);
  EditMessage->setObjectName(QStringLiteral("EditMessage"));
  auto* messageForm = new QFormLayout(PanelMessageBox);
  messageForm->addRow(QStringLiteral("&Title:"), EditMessageTitle);
  messageForm->addRow(QStringLiteral("&Message:"), EditMessage);

  panels = new QStackedWidget(this);
  // Page 0 is the empty page for no selected action; Load and btDeleteActionClick raise it by
  // index.
  panels->addWidget(new QWidget(panels));  // no panel
  panels->addWidget(PanelExec);
  panels->addWidget(PanelEMail);
  panels->addWidget(PanelMessageBox);

  auto* layout = new QVBoxLayout(this);
  auto* gridRow = new QHBoxLayout;
  gridRow->addWidget(StringGrid1, 1);
  auto* gridButtons = new QVBoxLayout;
  gridButtons->addWidget(btnAddAction);
  gridButtons->addWidget(btDeleteAction);
  gridButtons->addStretch(1);
  gridRow->addLayout(gridButtons);
  layout->addLayout(gridRow);
  layout->addWidget(panels, 1);

  // Grid rows are 0-based and current_ 1-based, hence row + 1; a row of -1 is ignored, and so is
  // every change the code makes itself with selecting_ set.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!selecting_ && row >= 0) SelectRow(row + 1);
  });
  connect(btnAddAction, &QPushButton::clicked, this, &TaskActionsPage::btnAddActionClick);
  connect(btDeleteAction, &QPushButton::clicked, this, &TaskActionsPage::btDeleteActionClick);
  connect(Button1, &QPushButton::clicked, this, &TaskActionsPage::Button1Click);
}

// Rebuilds every row from actions_ with selecting_ set, so setRowCount and setCurrentCell do not
// reach SelectRow; the editors are neither stored nor loaded.
void TaskActionsPage::FillGrid() {
  selecting_ = true;
  StringGrid1->setRowCount(static_cast<int>(actions_.size()));
  for (size_t i = 0; i < actions_.size(); ++i) {
    StringGrid1->setItem(static_cast<int>(i), 0, new QTableWidgetItem(ActionKindText(actions_[i].kind)));
    StringGrid1->setItem(static_cast<int>(i), 1, new QTableWidgetItem(ActionDescription(actions_[i])));
  }
  // With current_ 0 no cell is chosen; callers that reset current_ select a row afterwards.
  if (current_ > 0) StringGrid1->setCurrentCell(current_ - 1, 0);
  selecting_ = false;
}

void TaskActionsPage::Load(const std::vector<JobAction>& actions, const QString& jobName) {
  jobName_ = jobName;
  actions_ = actions;
  // Cleared before FillGrid so nothing from the editors is stored into the new list.
  current_ = 0;
  FillGrid();
  // The empty page stays for an empty list; otherwise SelectRow replaces it.
  panels->setCurrentIndex(0);
  if (!actions_.empty()) SelectRow(1);
}

void TaskActionsPage::SelectRow(int row) {
  // Out-of-range rows, 0 among them, are ignored and leave the editors as they are.
  if (row < 1 || row > static_cast<int>(actions_.size())) return;
  // The editors still hold the old row, so they are stored into it before the new row is loaded
  // over them; the same row is not stored.
  if (current_ > 0 && current_ != row) StoreAction(current_);
  current_ = row;
  selecting_ = true;
  StringGrid1->setCurrentCell(row - 1, 0);
  selecting_ = false;
  LoadActionAndReports(row);
}

void TaskActionsPage::StoreAction(int row) {
  // row is 1-based; the callers pass only current_, and only when it is above 0.
  JobAction& a = actions_[static_cast<size_t>(row - 1)];
  switch (a.kind) {
    case ActionKind::Exec:
      a.program = LabeledEditName->text();
      // Parsed again only when changed, so the arguments as stored survive an unchanged edit.
      if (LabeledEditParameters->text() != ArgumentsText(a.arguments)) a.arguments = ArgumentsOf(LabeledEditParameters->text());
      a.workingDirectory = LabeledEditWorkDir->text();
      break;
    case ActionKind::EMail:
      a.mailFrom = EditFrom->text();
      a.mailTo = EditTo->text();
      a.mailSubject = EditSubject->text();
      a.mailContent = EditMailMessage->toPlainText();
      a.mailServer = EditSMTPServer->text();
      break;
    case ActionKind::Message:
      a.messageTitle = EditMessageTitle->text();
      a.messageText = EditMessage->toPlainText();
      break;
  }
  // Refreshes the Details cell so the grid shows the edits; the Action cell stays, as the kind is
  // not changed here.
  if (QTableWidgetItem* item = StringGrid1->item(row - 1, 1)) item->setText(ActionDescription(a));
}

void TaskActionsPage::LoadActionAndReports(int row) {
  const JobAction& a = actions_[static_cast<size_t>(row - 1)];
  switch (a.kind) {
    case ActionKind::Exec:
      LabeledEditName->setText(a.program);
      LabeledEditParameters->setText(ArgumentsText(a.arguments));
      LabeledEditWorkDir->setText(a.workingDirectory);
      panels->setCurrentWidget(PanelExec);
      // Only program actions load the info group, with the job name given to Load.
      RzGroupBox1->Load(jobName_);
      break;
    case ActionKind::EMail:
      EditFrom->setText(a.mailFrom);
      EditTo->setText(a.mailTo);
      EditSubject->setText(a.mailSubject);
      EditMailMessage->setPlainText(a.mailContent);
      EditSMTPServer->setText(a.mailServer);
      panels->setCurrentWidget(PanelEMail);
      break;
    case ActionKind::Message:
      EditMessageTitle->setText(a.messageTitle);
      EditMessage->setPlainText(a.messageText);
      panels->setCurrentWidget(PanelMessageBox);
      break;
  }
}

// Stores the editors first so the returned list holds the latest edits, which is why this is not
// const.
std::vector<JobAction> TaskActionsPage::Actions() {
  if (current_ > 0) StoreAction(current_);
  return actions_;
}

void TaskActionsPage::btnAddActionClick() {
  TSelectActionsForm form(this);
  // A cancelled choice leaves the list and the editors untouched.
  if (prompts_.ExecModal(form) != QDialog::Accepted) return;
  if (current_ > 0) StoreAction(current_);
  JobAction added;
  added.kind = form.Chosen();
  actions_.push_back(added);
  current_ = 0;  // the row left is stored already
  FillGrid();
  // Selects the new last row, loading empty editors of the chosen kind.
  SelectRow(static_cast<int>(actions_.size()));
}

void TaskActionsPage::btDeleteActionClick() {
  // Nothing happens without a selected row.
  if (current_ < 1) return;
  actions_.erase(actions_.begin() + (current_ - 1));
  // The row after the deleted one takes its place, or the new last row when the last is deleted;
  // deleting row 3 of 3 gives 2, and deleting the only row gives 0.
  const int next = std::min(current_, static_cast<int>(actions_.size()));
  current_ = 0;  // the deleted row's edits go with it
  FillGrid();
  if (next > 0) {
    SelectRow(next);
  } else {
    // The empty page replaces editors that still show the deleted action.
    panels->setCurrentIndex(0);
  }
}

void TaskActionsPage::Button1Click() {
  // The dialog starts from the current program text; an empty result leaves the name unchanged.
  const QString chosen = prompts_.OpenFileName(this, QStringLiteral("Open"), LabeledEditName->text(),
                                               QStringLiteral("Applications (*)"));
  if (!chosen.isEmpty()) LabeledEditName->setText(chosen);
}

}  // namespace orv::console
