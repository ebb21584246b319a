#pragma once
// Ends the console cleanly when the session ends it (SIGTERM, SIGHUP) or the user presses
// Ctrl+C in its terminal (SIGINT): every event loop is left, also a modal dialog's, so the
// tables are closed by the normal way out. One instance per program, created after the
// application object.
#include <QObject>

class QSocketNotifier;

namespace orv::console {

class TerminationSignals : public QObject {
 public:
  // Installs the handlers; throws std::runtime_error when the signal pipe cannot be made.
  TerminationSignals();
  // Restores the default handlers.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;
  // Whether such a signal has arrived: the program is to end instead of entering its loop.
  bool requested() const { return requested_; }

 private:
  void Arrived();
  QSocketNotifier* notifier_;
  bool requested_ = false;
};

}  // namespace orv::console
