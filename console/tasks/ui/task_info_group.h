#pragma once
// "Update Task Informations": the mailing task behind a job as its table rows hold it — its
// saved filters, recipient group, export type (shown, never changed) and the row's comment.
// "Edit " opens the row for change; "Save" writes the group and comment and makes the ticked
// filters the task's reports (new rows first, old ones after, never none). The rows are
// written at once, apart from the job.
#include <QGroupBox>
#include <optional>

#include "console/tasks/task_rows.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace orv::framework {
class UserPrompts;
}

namespace orv::console {

class TaskInfoGroup : public QGroupBox {
  Q_OBJECT
 public:
  // `dm` and `prompts` must outlive the group.
  TaskInfoGroup(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);

  // Shows task `jobName` (its first row of that name, any case): every saved filter, ticked
  // when the task mails it; nothing ticked and "Edit " disabled when there is no such row.
  // Throws the table's error.
  void Load(const QString& jobName);
  // The task row shown (nullopt when none was found).
  const std::optional<TaskRecord>& task() const { return task_; }
  bool editing() const { return editing_; }

  // "Edit ": the group, the comment and the saved filters become editable.
  void EditTaskRzBitBtnClick();
  // "Save": writes the row and the ticked filters; a refusal is shown and the edit stays open.
  void SaveTaskRzBitBtnClick();

  QListWidget* ReportscxCheckListBox;
  QComboBox* RecipientGroupsDBLookup;
  QComboBox* DBLookupComboBox1;  // export type, never editable here
  QPlainTextEdit* RzDBMemo1;
  QPushButton* EditTaskRzBitBtn;
  QPushButton* SaveTaskRzBitBtn;

 private:
  void SetButtons();

  store::TdmZR& dm_;
  framework::UserPrompts& prompts_;
  std::optional<TaskRecord> task_;
  bool editing_ = false;
};

}  // namespace orv::console
