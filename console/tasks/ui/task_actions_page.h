#pragma once
// The "Task" page of the task properties: the job's actions in a grid ("Action" / "Details"),
// the panel of the action chosen ("Start a programm", "Send E-mail", "Display message"), "&Add"
// and "&Delete", and for a program action the task behind the job (TaskInfoGroup). Leaving a
// row stores its edits into its action; an edit left as shown changes nothing.
#include <QDialog>
#include <QWidget>
#include <vector>

#include "scheduler/job.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace orv::framework {
class UserPrompts;
}
namespace orv::store {
class TdmZR;
}

namespace orv::console {

class TaskInfoGroup;

// The kind text of an action as the grid shows it.
QString ActionKindText(scheduler::ActionKind kind);
// The grid's description of `action`: the program and its arguments, the mail's recipient,
// or the message's title.
QString ActionDescription(const scheduler::JobAction& action);
// The arguments as one line: each one whole, quoted when it holds a blank or a quote (a
// quote inside written twice), so ArgumentsOf gives them back.
QString ArgumentsText(const QStringList& arguments);
// The arguments of a line written as ArgumentsText writes them.
QStringList ArgumentsOf(const QString& text);

// TSelectActionsForm, "Select Action": which kind of action "&Add" inserts.
class TSelectActionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSelectActionsForm(QWidget* parent = nullptr);
  scheduler::ActionKind Chosen() const;

  QRadioButton* rbRunApplication;
  QRadioButton* rbSendMail;
  QRadioButton* rbShowMessage;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

class TaskActionsPage : public QWidget {
  Q_OBJECT
 public:
  // `dm` and `prompts` must outlive the page.
  TaskActionsPage(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);

  // Shows the actions of job `jobName` and loads the first one. Throws the tables' errors.
  void Load(const std::vector<scheduler::JobAction>& actions, const QString& jobName);
  // StoreCurrentAction: the actions with the edits of the row shown stored into its action.
  std::vector<scheduler::JobAction> Actions();
  // Selects action row `row` (1 = the first action): the row left is stored, `row` loaded.
  void SelectRow(int row);
  // The action row shown (1 = the first action; 0 when there is none).
  int CurrentRow() const { return current_; }

  void btnAddActionClick();
  void btDeleteActionClick();
  void Button1Click();

  QTableWidget* StringGrid1;
  QPushButton* btnAddAction;
  QPushButton* btDeleteAction;
  QStackedWidget* panels;
  QWidget* PanelExec;
  QWidget* PanelEMail;
  QWidget* PanelMessageBox;
  QLineEdit* LabeledEditName;
  QPushButton* Button1;
  QLineEdit* LabeledEditParameters;
  QLineEdit* LabeledEditWorkDir;
  TaskInfoGroup* RzGroupBox1;
  QLineEdit* EditFrom;
  QLineEdit* EditTo;
  QLineEdit* EditSubject;
  QPlainTextEdit* EditMailMessage;
  QLineEdit* EditSMTPServer;
  QLineEdit* EditMessageTitle;
  QPlainTextEdit* EditMessage;

 private:
  void FillGrid();
  void StoreAction(int row);
  void LoadActionAndReports(int row);

  store::TdmZR& dm_;
  framework::UserPrompts& prompts_;
  QString jobName_;
  std::vector<scheduler::JobAction> actions_;
  int current_ = 0;
  bool selecting_ = false;
};

}  // namespace orv::console
