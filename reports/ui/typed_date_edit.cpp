#include "reports/ui/typed_date_edit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

namespace orv::reports {

namespace {

bool IsTypingKey(const QKeyEvent& e) {
  if (e.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
  if (e.key() == Qt::Key_Backspace || e.key() == Qt::Key_Delete) return true;
  return !e.text().isEmpty() && e.text().at(0).isPrint();
}

bool IsLeavingKey(int key) { return key == Qt::Key_Tab || key == Qt::Key_Backtab; }
bool IsTakingKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The forms a typed date may take besides the edit's own and the locale's.
const QStringList& WrittenForms() {
  static const QStringList forms = {QStringLiteral("d MMM yyyy"), QStringLiteral("d MMMM yyyy"),
                                    QStringLiteral("yyyy-MM-dd")};
  return forms;
}

}  // namespace

TypedDateEdit::TypedDateEdit(QWidget* parent) : QDateEdit(parent), typing_(new QLineEdit(this)) {
  typing_->hide();
  typing_->installEventFilter(this);
  setCalendarPopup(true);
  // A day picked in the calendar is the user's choice, even the day already shown.
  connect(calendarWidget(), &QCalendarWidget::clicked, this, [this](QDate picked) {
    setDate(picked);
    emit dateEdited(date());
  });
}

QLineEdit* TypedDateEdit::typingField() const { return typing_->isVisible() ? typing_ : nullptr; }

QDate TypedDateEdit::ParseTyped(const QString& text) const {
  const QString t = text.simplified();
  if (t.isEmpty()) return {};
  QStringList forms{displayFormat()};
  for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
    const QString f = locale().dateFormat(type);
    forms << f;
    if (!f.contains(QLatin1String("yyyy"))) forms << QString(f).replace(QLatin1String("yy"), QLatin1String("yyyy"));
  }
  forms << WrittenForms();
  // Each form also with the day and the month in as few digits as they need ("1/11/2016").
  static const QRegularExpression twoDigitDay(QStringLiteral("(?<!d)dd(?!d)")), twoDigitMonth(QStringLiteral("(?<!M)MM(?!M)"));
  for (qsizetype i = 0, n = forms.size(); i < n; ++i) {
    const QString shortNumbers = QString(forms[i]).replace(twoDigitDay, QStringLiteral("d")).replace(twoDigitMonth, QStringLiteral("M"));
    if (shortNumbers != forms[i]) forms << shortNumbers;
  }
  for (const QString& form : forms) {
    for (const QLocale& l : {locale(), QLocale::c()}) {
      const QDate d = l.toDate(t, form);
      if (d.isValid()) return d;
    }
  }
  return {};
}

void TypedDateEdit::keyPressEvent(QKeyEvent* event) {
  if (typing_->isVisible()) {
    // Keys sent to the edit itself while the field is open belong to the field.
    QApplication::sendEvent(typing_, event);
    return;
  }
  if (IsTypingKey(*event)) {
    StartTyping(event);
    return;
  }
  QDateEdit::keyPressEvent(event);
}

bool TypedDateEdit::focusNextPrevChild(bool next) {
  // Tab leaves the edit instead of walking its day, month and year.
  FinishTyping();
  return QWidget::focusNextPrevChild(next);
}

bool TypedDateEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != typing_) return QDateEdit::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (IsLeavingKey(key->key())) {
      focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
    if (IsTakingKey(key->key())) {
      FinishTyping();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      DropTyping();
      return true;
    }
    // Every other key ends in the field, used or not: one it has no use for (Shift, an arrow)
    // would go on to the edit, its parent, which hands keys to the field: over and over.
    static_cast<QObject*>(typing_)->event(event);
    event->accept();
    return true;
  } else if (event->type() == QEvent::FocusOut && typing_->isVisible()) {
    FinishTyping();
  }
  return QDateEdit::eventFilter(watched, event);
}

void TypedDateEdit::stepBy(int steps) {
  const QDate before = date();
  QDateEdit::stepBy(steps);
  if (date() != before) emit dateEdited(date());
}

void TypedDateEdit::StartTyping(QKeyEvent* first) {
  // The field starts as the edit's text with its selection, so the key does what it would do
  // in any edit: replace the selection, or go in at the cursor.
  QLineEdit* shown = lineEdit();
  typing_->setGeometry(shown->geometry());
  typing_->setFont(shown->font());
  typing_->setText(shown->text());
  if (shown->hasSelectedText())
    typing_->setSelection(shown->selectionStart(), static_cast<int>(shown->selectedText().size()));
  else
    typing_->setCursorPosition(shown->cursorPosition());
  typing_->show();
  typing_->setFocus();
  QApplication::sendEvent(typing_, first);
}

void TypedDateEdit::FinishTyping() {
  if (!typing_->isVisible()) return;
  const QString text = typing_->text();
  DropTyping();
  const QDate typed = ParseTyped(text);
  if (!typed.isValid()) {
    QApplication::beep();
    return;
  }
  SetByHand(typed);
}

void TypedDateEdit::DropTyping() {
  // The focus comes back to the edit first, so hiding the field does not pass it on.
  typing_->removeEventFilter(this);
  if (typing_->hasFocus()) setFocus();
  typing_->hide();
  typing_->installEventFilter(this);
}

void TypedDateEdit::SetByHand(const QDate& date) {
  const QDate before = this->date();
  setDate(date);
  if (this->date() != before) emit dateEdited(this->date());
}

}  // namespace orv::reports
