// The error box: whatever escapes a step, a slot or the delivery of an event is shown once with
// its own message, and the program goes on with the next step and the next event.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/application_events.h"
#include "testsupport/fake_prompts.h"
#include "testsupport/qt_print.h"

namespace orv::framework {
namespace {

using testsupport::FakePrompts;

// Installs `events` as the application's handler for one test.
class Installed {
 public:
  // Declared after `events`, this object is destroyed first, so the application's pointer is
  // cleared before the events object goes away.
  explicit Installed(TOVApplicationEvents& events) { App().SetApplicationEvents(&events); }
  ~Installed() { App().SetApplicationEvents(nullptr); }

 private:
  // The static_cast holds only while the running application object is a GuardedApplication, which
  // is what main() of these tests creates.
  static GuardedApplication& App() { return *static_cast<GuardedApplication*>(QCoreApplication::instance()); }
};

// One row of the table: a trace label, a step that throws, and the exact text the box must
// receive.
struct ThrownCase {
  const char* name;
  std::function<void()> step;
  QString shown;
};

TEST(ErrorBox, ShowsTheMessageOfWhateverEscapesAStep) {
  // The cases cover runtime_error, logic_error, a message given as escaped UTF-8 bytes that must
  // arrive as the same characters as the literal, and a thrown int, which carries no message and
  // so gets the generic text.
  const std::vector<ThrownCase> cases = {
      {"runtime_error", [] { throw std::runtime_error("Login fail \"User ID not Exist\""); },
       QStringLiteral("Login fail \"User ID not Exist\"")},
      {"logic_error", [] { throw std::logic_error("Must Enter Agent Name"); }, QStringLiteral("Must Enter Agent Name")},
      {"utf8 text", [] { throw std::runtime_error("Cann't Create Task Table Error:[\xd9\x85\xd9\x84\xd9\x81]"); },
       QStringLiteral("Cann't Create Task Table Error:[ملف]")},
      {"not a std::exception", [] { throw 42; }, QStringLiteral("An unknown error stopped the last action.")},
  };
  // Fresh prompts and events per case keep one case's boxes out of the next case's lists.
  for (const ThrownCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrompts prompts;
    TOVApplicationEvents events(prompts);
    // Guard returns false when the step throws.
    EXPECT_FALSE(events.Guard(nullptr, c.step));
    // One throw gives exactly one box, holding the case's text.
    ASSERT_EQ(prompts.errors, QStringList{c.shown});
    EXPECT_EQ(prompts.errorTitles, QStringList{QStringLiteral("Error")});
  }
}

TEST(ErrorBox, AStepThatEndsNormallyShowsNothing) {
  FakePrompts prompts;
  TOVApplicationEvents events(prompts);
  bool ran = false;
  // A normal return makes Guard return true, and the step really ran.
  EXPECT_TRUE(events.Guard(nullptr, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST(ErrorBox, AFailingCreationLetsTheNextOneBeCreated) {
  // The program block creates its modules one after the other, each under the box.
  FakePrompts prompts;
  TOVApplicationEvents events(prompts);
  std::vector<std::string> created;
  const std::vector<std::pair<std::string, bool>> modules = {{"TdmCashTraySummary", false},
                                                             {"TdmRevCentSummary", true},
                                                             {"TdmSalesByGroupType", false}};
  // The middle module throws; each Guard call stands alone, so the third module is still created
  // after the second fails.
  for (const auto& [name, fails] : modules) {
    // The init-captures give the closure its own copies of name and fails for this module.
    events.Guard(nullptr, [&, name = name, fails = fails] {
      if (fails) throw std::runtime_error("The report template RevCentSummary.fr3 cannot be read");
      created.push_back(name);
    });
  }
  EXPECT_EQ(created, (std::vector<std::string>{"TdmCashTraySummary", "TdmSalesByGroupType"}));
  EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("The report template RevCentSummary.fr3 cannot be read")});
}

TEST(ErrorBox, AnExceptionInASlotIsShownAndTheEventLoopGoesOn) {
  FakePrompts prompts;
  TOVApplicationEvents events(prompts);
  QTimer failing, later;
  failing.setSingleShot(true);
  later.setSingleShot(true);
  // Guarded turns the throwing lambda into a slot that runs under `events`; the context object
  // `failing` ends the connection together with the timer.
  QObject::connect(&failing, &QTimer::timeout, &failing,
                   Guarded(events, &failing, [] { throw std::runtime_error("Incorrect password"); }));
  QSignalSpy laterFired(&later, &QTimer::timeout);
  failing.start(0);
  // The failing timer fires at once and the other 20 ms later; the second timeout arriving shows
  // the loop kept running after the throw.
  later.start(20);
  ASSERT_TRUE(laterFired.wait(2000));
  EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("Incorrect password")});
}

// An object whose own event handler throws for the events it is sent.
class ThrowingReceiver : public QObject {
 public:
  // Two custom types above QEvent::User: one makes event() throw, the other is counted and
  // accepted.
  static constexpr QEvent::Type kFail = QEvent::Type(QEvent::User + 1);
  static constexpr QEvent::Type kCount = QEvent::Type(QEvent::User + 2);
  int counted = 0;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == kFail) throw std::runtime_error("Please Enter Report Filter Name");
    if (e->type() == kCount) {
      ++counted;
      return true;
    }
    return QObject::event(e);
  }
};

TEST(ErrorBox, TheApplicationCatchesWhatEscapesAnEventHandler) {
  FakePrompts prompts;
  TOVApplicationEvents events(prompts);
  // Only with `events` installed on the application does a throw from the receiver's event() reach
  // the box.
  Installed installed(events);
  ThrowingReceiver receiver;
  // Failing and counting events alternate, to check that a throw during one delivery does not drop
  // the events queued behind it.
  QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kFail));
  QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kCount));
  QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kFail));
  QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kCount));
  QCoreApplication::processEvents();
  // Both counting events arrive despite the throws before them, and each throw gives its own box.
  EXPECT_EQ(receiver.counted, 2);
  EXPECT_EQ(prompts.errors, (QStringList{QStringLiteral("Please Enter Report Filter Name"),
                                         QStringLiteral("Please Enter Report Filter Name")}));
}

}  // namespace
}  // namespace orv::framework
