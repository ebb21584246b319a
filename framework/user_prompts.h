#pragma once
// Everything the console's windows ask of the user goes through UserPrompts, so that no dialog
// opens except on a user action, and tests can answer in place of the user.
#include <QColor>
#include <QString>
#include <QUrl>
#include <optional>

class QDialog;
class QWidget;

namespace orv::framework {

// What the user typed into the small e-mail dialog of the preview.
struct MailDetails {
  QString address;  // one recipient, local@domain
  QString subject;
  QString text;     // the message body
};

class UserPrompts {
 public:
  enum class SaveChoice { Save, Discard, Cancel };

  virtual ~UserPrompts() = default;
  // A file to write, starting in `startPath` (folder or file); empty when cancelled.
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                               const QString& filter) = 0;
  // An existing file to read; empty when cancelled.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& startPath,
                               const QString& filter) = 0;
  // Tells the user that something failed; `text` says what and why.
  virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
  // Tells the user something worth knowing (where a file went).
  virtual void ShowInfo(QWidget* parent, const QString& title, const QString& text) = 0;
  // Warns the user of something that did not happen or needs care (a refused action).
  virtual void ShowWarning(QWidget* parent, const QString& text) = 0;
  // Asks a yes/no question (a delete, a replace, a run); true when the user answers Yes.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // Asks `text` under `title` with the buttons OK and Cancel, Cancel the default (a change
  // about to be dropped); true when the user presses OK.
  virtual bool ConfirmOkCancel(QWidget* parent, const QString& title, const QString& text) = 0;
  // Whether to save unsaved changes before they would be lost.
  virtual SaveChoice AskSaveChanges(QWidget* parent, const QString& what) = 0;
  // A colour, starting at `initial`; invalid when cancelled.
  virtual QColor PickColor(QWidget* parent, const QColor& initial) = 0;
  // Opens `url` with the desktop's handler (mail client for mailto:); false when none.
  virtual bool OpenUrl(const QUrl& url) = 0;
  // Where to send a report and with what words, the subject starting as `subject`; nullopt
  // when cancelled.
  virtual std::optional<MailDetails> AskMailDetails(QWidget* parent, const QString& subject) = 0;
  // Runs `dialog` (a window of the program: login, settings) modally and returns its result
  // (QDialog::Accepted or Rejected). The dialog stays owned by the caller.
  virtual int ExecModal(QDialog& dialog) = 0;
};

// The real dialogs: QFileDialog, the framework's message boxes (in the application's reading
// direction), QColorDialog,
// QDesktopServices, MailDetailsDialog and QDialog::exec.
class DialogPrompts : public UserPrompts {
 public:
  QString SaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                       const QString& filter) override;
  QString OpenFileName(QWidget* parent, const QString& caption, const QString& startPath,
                       const QString& filter) override;
  void ShowError(QWidget* parent, const QString& title, const QString& text) override;
  void ShowInfo(QWidget* parent, const QString& title, const QString& text) override;
  void ShowWarning(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  bool ConfirmOkCancel(QWidget* parent, const QString& title, const QString& text) override;
  SaveChoice AskSaveChanges(QWidget* parent, const QString& what) override;
  QColor PickColor(QWidget* parent, const QColor& initial) override;
  bool OpenUrl(const QUrl& url) override;
  std::optional<MailDetails> AskMailDetails(QWidget* parent, const QString& subject) override;
  int ExecModal(QDialog& dialog) override;
};

}  // namespace orv::framework
