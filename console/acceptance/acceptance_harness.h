#pragma once
// What the acceptance tests share: korvane as its program wires it (KorvaneProgram) over a
// generated chain in a scratch folder, offscreen, with the user played through the prompts:
// the real login dialog filled and pressed, every other window of the program played by the
// step the test queued for it, file dialogs and message boxes answered by FakePrompts. Windows
// are reached only through their menu or dashboard entries; what the tables hold afterwards is
// read with python3-dbfread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "console/program/korvane_program.h"
#include "console/report_dashboard.h"
#include "console/tests/console_fixture.h"
#include "framework/application_events.h"
#include "reports/tests/report_harness.h"
#include "reports/ui/report_filter_window.h"

namespace orv::console::acceptance {

namespace fs = std::filesystem;
using testing::kAdminId;
using testing::kAdminPassword;
using testing::LoginAnswer;
using testing::ReadRows;

// A fixed "now" inside the chain's period: every relative range and the wizard's start time
// come from it.
inline const QDateTime kNow(QDate(2016, 12, 14), QTime(9, 30));

// A chain of two companies and two branches over November and December 2016, with its ledger
// and the report templates, as an installation would hold them.
inline chain::ChainOptions AcceptanceChain() {
  chain::ChainOptions o;
  o.companies = 2;
  o.branches = 2;
  o.from = {2016, 11};
  o.to = {2016, 12};
  o.checksPerDay = 3;
  return o;
}

class Korvane {
 public:
  Korvane() : chain_(AcceptanceChain(), true), events(prompts) {
    prompts.onModal = [this](QDialog& d) { return Answer(d); };
  }
  ~Korvane() { Quit(); }

  // A start of the console over the chain: the program, its start-up and the login answered
  // as queued (none queued: the login is cancelled). Returns what the start-up returned.
  bool Start() {
    Quit();
    program = std::make_unique<KorvaneProgram>(testing::InstallationOptions(chain_.folder, kNow), prompts, events);
    const bool started = window().FormCreate();
    window().show();
    // The keyboard reaches the active window only.
    QApplication::setActiveWindow(&window());
    return started;
  }
  // A start with the administrator's login.
  bool StartAsAdministrator() {
    WillLogin(kAdminId, kAdminPassword);
    return Start();
  }
  void Quit() {
    if (program) program->mainWindow().close();
    program.reset();
  }

  TOrvenstarMainfrm& window() { return program->mainWindow(); }
  TDWDockingIForm& dashboard() { return *window().QNTDockingIForm(); }

  // ---- the user's hands ----
  void WillLogin(const QString& id, const QString& password) { logins.push_back({id, password, true}); }
  void LoginThroughMenu(const QString& id, const QString& password) {
    WillLogin(id, password);
    window().actLogin()->trigger();
  }
  // Plays the user in the next window of the program that opens modally (a wizard, a
  // preview); it returns the window's result.
  void WhenModal(std::function<int(QDialog&)> step) { steps.push_back(std::move(step)); }

  // Chooses the administration window's menu entry and returns the window the main window
  // shows for it (the newest of its kind), or null.
  template <typename W>
  W* OpenFromMenu(AdminWindow kind) {
    window().AdminAction(kind)->trigger();
    QApplication::processEvents();
    W* found = nullptr;
    for (QMdiSubWindow* sub : window().mdiArea()->subWindowList())
      if (auto* w = dynamic_cast<W*>(sub->widget()); w && sub->isVisible()) found = w;
    return found;
  }
  // Clicks the dashboard entry `text` (its caption as listed) and returns the filter window it
  // opened, or null.
  reports::TfrmMain* OpenReport(const QString& text) {
    QTreeWidget* tree = dashboard().treeReps();
    const QList<QTreeWidgetItem*> items = tree->findItems(text, Qt::MatchExactly);
    if (items.isEmpty()) return nullptr;
    ClickEntry(items.front());
    return OpenFilterWindow();
  }
  void ClickEntry(QTreeWidgetItem* item) {
    QTreeWidget* tree = dashboard().treeReps();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }
  // The filter window shown in the MDI area, or null.
  reports::TfrmMain* OpenFilterWindow() {
    for (QMdiSubWindow* sub : window().mdiArea()->subWindowList())
      if (auto* w = qobject_cast<reports::TfrmMain*>(sub->widget())) return w;
    return nullptr;
  }

  // ---- what the tables hold ----
  QJsonArray Rows(const std::string& kqFile) const { return ReadRows(chain() / "KQDB" / kqFile); }
  const fs::path& chain() const { return chain_.chain; }
  QString folder() const { return chain_.folder; }

  // What the user was told, for a failure message.
  std::string Told() const {
    return (prompts.errors + prompts.warnings + prompts.infos).join(QStringLiteral(" | ")).toStdString();
  }

 private:
  int Answer(QDialog& d) {
    if (auto* login = dynamic_cast<TfrmLogin*>(&d)) {
      if (logins.empty()) return QDialog::Rejected;
      const LoginAnswer a = logins.front();
      logins.pop_front();
      return testing::AnswerLogin(*login, a);
    }
    if (steps.empty()) {
      ADD_FAILURE() << "a window nobody expected: " << d.windowTitle().toStdString();
      return QDialog::Rejected;
    }
    const std::function<int(QDialog&)> step = std::move(steps.front());
    steps.pop_front();
    return step(d);
  }

  reports::test::ChainFolder chain_;

 public:
  testsupport::FakePrompts prompts;
  framework::TOVApplicationEvents events;
  std::unique_ptr<KorvaneProgram> program;
  std::deque<LoginAnswer> logins;
  std::deque<std::function<int(QDialog&)>> steps;
};

// `key` of a dbfread row, whatever its case in the file.
inline QJsonValue Field(const QJsonObject& row, const QString& key) {
  for (auto it = row.begin(); it != row.end(); ++it)
    if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value();
  return {};
}

// Replaces the text of `edit` as a user does: select everything, type.
inline void TypeOver(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

}  // namespace orv::console::acceptance
