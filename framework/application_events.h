#pragma once
// TOVApplicationEvents: the console's one handler of errors nobody else handles. Every
// exception that escapes an event handler, a dataset event or the creation of a window or
// module is shown in one modal error box with its own message, and the program goes on; no
// exception ever crosses Qt's event loop.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QObject;

namespace orv::framework {

class UserPrompts;

class TOVApplicationEvents {
 public:
  // Shows its boxes through `prompts`, which must outlive it.
  explicit TOVApplicationEvents(UserPrompts& prompts) : prompts_(prompts) {}
  // The error box: the error's message, the error title, OK only. `sender` may be null.
  void ShowExceptionBox(QObject* sender, const std::exception& error);
  // The same for an exception that is no std::exception.
  void ShowUnknownExceptionBox(QObject* sender);
  // Runs `step`; an exception escaping it is shown in the error box. Returns whether the step
  // ran to its end.
  bool Guard(QObject* sender, const std::function<void()>& step);
  UserPrompts& prompts() { return prompts_; }

 private:
  UserPrompts& prompts_;
};

// A slot for Qt's connect that runs `handler` under `events.Guard`: the error box instead of
// an exception crossing the event loop. The handler takes the signal's arguments or none.
// `events` must outlive the connection.
template <typename Handler>
auto Guarded(TOVApplicationEvents& events, QObject* sender, Handler handler) {
  return [&events, sender, handler = std::move(handler)](auto&&... args) -> void {
    events.Guard(sender, [&] {
      if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
        handler(std::forward<decltype(args)>(args)...);
      else if constexpr (std::is_invocable_v<const Handler&>)
        handler();
    });
  };
}

// The console's application object: an exception that escapes the delivery of an event (a
// timer, a paint, an event handler of the program's own objects) ends that event only and goes
// to the installed handler; without one it is written to standard error.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  // `events` (may be null: none) must outlive its installation.
  void SetApplicationEvents(TOVApplicationEvents* events) { events_ = events; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  TOVApplicationEvents* events_ = nullptr;
};

}  // namespace orv::framework
