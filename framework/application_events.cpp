#include "framework/application_events.h"

#include <QWidget>
#include <cstdio>

#include "framework/message_dialogs.h"
#include "framework/user_prompts.h"

namespace orv::framework {

namespace {

// The window the box belongs to: the sender's window when it is a widget, else the active one.
QWidget* BoxParent(QObject* sender) {
  if (auto* w = qobject_cast<QWidget*>(sender)) return w->window();
  return QApplication::activeWindow();
}

}  // namespace

void TOVApplicationEvents::ShowExceptionBox(QObject* sender, const std::exception& error) {
  prompts_.ShowError(BoxParent(sender), DialogTitle(QMessageBox::Critical), QString::fromUtf8(error.what()));
}

void TOVApplicationEvents::ShowUnknownExceptionBox(QObject* sender) {
  prompts_.ShowError(BoxParent(sender), DialogTitle(QMessageBox::Critical),
                     QObject::tr("An unknown error stopped the last action."));
}

bool TOVApplicationEvents::Guard(QObject* sender, const std::function<void()>& step) {
  // The box itself may throw (no screen, out of memory); nothing may leave this function.
  try {
    try {
      step();
      return true;
    } catch (const std::exception& e) {
      ShowExceptionBox(sender, e);
    } catch (...) {
      ShowUnknownExceptionBox(sender);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error box could not be shown: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "error box could not be shown\n");
  }
  return false;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  auto deliver = [&] { handled = QApplication::notify(receiver, event); };
  if (events_) {
    events_->Guard(receiver, deliver);
    return handled;
  }
  try {
    deliver();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unhandled error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "unhandled error\n");
  }
  return handled;
}

}  // namespace orv::framework
