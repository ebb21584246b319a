#pragma once
// Keys as the window system delivers them, not as QTest::keyClicks sends them: each key goes to
// the widget that has the focus at that moment (which changes as the keys are taken), and a
// capital's Shift is pressed and released as a key of its own.
#include <QApplication>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>

namespace orv::testsupport {

// Types `text` at the focus. Returns false (typing nothing more) when no widget has the focus.
inline bool TypeAtFocus(const QString& text) {
  for (const QChar c : text) {
    QWidget* at = QApplication::focusWidget();
    if (!at) return false;
    const bool shift = c.isUpper();
    if (shift) QTest::keyPress(at, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), c.toLatin1(), shift ? Qt::ShiftModifier : Qt::NoModifier);
    if (shift && QApplication::focusWidget()) QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift);
  }
  return true;
}

// Presses `key` (with `modifiers`) at the focus. Returns false when no widget has the focus.
inline bool KeyAtFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* at = QApplication::focusWidget();
  if (!at) return false;
  QTest::keyClick(at, key, modifiers);
  return true;
}

}  // namespace orv::testsupport
