/*
 * A line edit that, on focus, passes the keyboard layout for its direction to an optional hook,
 * and can move focus on Enter.
 */
#include "framework/search_edit.h"

#include <QKeyEvent>

namespace orv::framework {

void TovTextEdit::focusInEvent(QFocusEvent* event) {
  if (layoutSwitch_) layoutSwitch_(LayoutFor(layoutDirection()));
  QLineEdit::focusInEvent(event);
}

void TovTextEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  if (TabOnEnter && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) focusNextChild();
}

}  // namespace orv::framework
