#pragma once
// A stand-in for the user behind framework::UserPrompts: answers what the test scripted and
// records what the program told the user. Header-only; the tests target links `framework`.
#include <QColor>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>

#include "framework/user_prompts.h"

namespace orv::testsupport {

class FakePrompts : public framework::UserPrompts {
 public:
  QString saveName, openName;
  QColor color;
  SaveChoice saveChoice = SaveChoice::Cancel;
  bool urlOpens = true;
  std::optional<framework::MailDetails> mailDetails;  // nullopt: the mail dialog is cancelled
  // Plays the user in a modal window of the program (fills it, presses a button) and returns
  // its result; unset, every modal window is cancelled.
  std::function<int(QDialog&)> onModal;
  QStringList errors, errorTitles, infos, captions, mailSubjects, modalTitles;
  QList<QUrl> urls;
  int saveQuestions = 0;
  // Answers to Confirm and ConfirmOkCancel in order; once used up, every question gets
  // `confirmAnswer`.
  std::deque<bool> confirmAnswers;
  bool confirmAnswer = false;
  QStringList warnings, questions;  // questions: asked Yes/No
  QStringList okCancelQuestions, okCancelTitles;  // asked OK/Cancel

  QString SaveFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
    captions << caption;
    return saveName;
  }
  QString OpenFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
    captions << caption;
    return openName;
  }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    errorTitles << title;
    errors << text;
  }
  void ShowInfo(QWidget*, const QString&, const QString& text) override { infos << text; }
  void ShowWarning(QWidget*, const QString& text) override { warnings << text; }
  bool Confirm(QWidget*, const QString& text) override {
    questions << text;
    return NextAnswer();
  }
  bool ConfirmOkCancel(QWidget*, const QString& title, const QString& text) override {
    okCancelTitles << title;
    okCancelQuestions << text;
    return NextAnswer();
  }
  SaveChoice AskSaveChanges(QWidget*, const QString&) override {
    ++saveQuestions;
    return saveChoice;
  }
  QColor PickColor(QWidget*, const QColor&) override { return color; }
  bool OpenUrl(const QUrl& url) override {
    urls << url;
    return urlOpens;
  }
  std::optional<framework::MailDetails> AskMailDetails(QWidget*, const QString& subject) override {
    mailSubjects << subject;
    return mailDetails;
  }
  int ExecModal(QDialog& dialog) override {
    modalTitles << dialog.windowTitle();
    return onModal ? onModal(dialog) : int(QDialog::Rejected);
  }

 private:
  bool NextAnswer() {
    if (confirmAnswers.empty()) return confirmAnswer;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }
};

}  // namespace orv::testsupport
