#pragma once
// TypedDateEdit: a date edit that also takes a date typed whole. The first key typed over the
// edit opens a plain text field in its place (what was selected is replaced, as in any edit);
// Tab, Return or leaving the field takes the text as a date in the edit's own format, the
// locale's short or long format, or the forms "1 Nov 2016", "1 November 2016" and
// "2016-11-01". Text that is no date keeps the date shown and is refused with a beep. Escape
// drops the typing. The arrows and the calendar (always offered) work as in QDateEdit.
//
// dateEdited is sent only for the user's changes (typed, stepped, picked in the calendar),
// never for setDate, so a window can tell a hand-made date from a computed one.
#include <QDateEdit>
#include <QPointer>

class QLineEdit;

namespace orv::reports {

class TypedDateEdit : public QDateEdit {
  Q_OBJECT

 public:
  explicit TypedDateEdit(QWidget* parent = nullptr);

  // The date `text` stands for in one of the accepted forms, or an invalid date.
  QDate ParseTyped(const QString& text) const;
  // The field the typing goes to while the user types a date; null when nobody types.
  QLineEdit* typingField() const;

 signals:
  void dateEdited(const QDate& date);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void stepBy(int steps) override;

 private:
  void StartTyping(QKeyEvent* first);
  // Takes the typed text as the date (when it is one) and closes the field.
  void FinishTyping();
  void DropTyping();
  void SetByHand(const QDate& date);

  QLineEdit* typing_;
};

}  // namespace orv::reports
