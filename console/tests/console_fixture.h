#pragma once
// What the console tests share: a working folder (empty, or holding a small generated chain),
// the main window over it with the user played by FakePrompts, rows planted straight into the
// own tables (the store tests' PlantRow), and dbfread as the independent reader of what the console wrote.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/admin_windows.h"
#include "console/login_dialog.h"
#include "console/main_window.h"
#include "console/program/korvane_program.h"
#include "console/report_dashboard.h"
#include "framework/application_events.h"
#include "reporting/prepared_report.h"
#include "reports/core/program_runtime.h"
#include "reports/ui/report_filter_window.h"
#include "store/common.h"
#include "store/dm_zr.h"
#include "store/tests/store_fixture.h"
#include "testsupport/fake_prompts.h"
#include "testsupport/process.h"
#include "testsupport/qt_print.h"
#include "testsupport/temp_folder.h"
#include "tools/chain/chain.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::console::testing {

namespace fs = std::filesystem;

inline QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The user's answer to one login dialog.
struct LoginAnswer {
  QString id, password;
  bool pressLogin = true;  // false: Cancel
};

// Plays the user in the login dialog: types `a`'s ID and password and presses Login or Cancel.
inline int AnswerLogin(TfrmLogin& dialog, const LoginAnswer& a) {
  QTest::keyClicks(dialog.editID(), a.id);
  QTest::keyClicks(dialog.editPass(), a.password);
  QTest::mouseClick(a.pressLogin ? dialog.btnLogin() : dialog.btnCancel(), Qt::LeftButton);
  return dialog.result();
}

// Clicks the dashboard's entry named `name` as a user would.
inline void Choose(TDWDockingIForm& dashboard, const QString& name) {
  QTreeWidget* tree = dashboard.treeReps();
  const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  tree->scrollToItem(found[0]);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found[0]).center());
}

// The administrator as a first start makes him (the default settings' password).
inline const QString kAdminId = QStringLiteral("2");
inline const QString kAdminPassword = QStringLiteral("tulip");

// Plays the user in the console's modal windows: each login dialog with the next answer
// queued (Cancel when none is left), every other window with `otherDialog` (unset: Cancel).
struct ModalAnswers {
  // Queues the answer of the next login dialog.
  void WillLogin(QString id, QString password, bool pressLogin = true) {
    logins.push_back({std::move(id), std::move(password), pressLogin});
  }
  void WillLoginAsAdministrator() { WillLogin(kAdminId, kAdminPassword); }
  int Answer(QDialog& d) {
    if (auto* dialog = dynamic_cast<TfrmLogin*>(&d)) {
      if (logins.empty()) return QDialog::Rejected;
      const LoginAnswer a = logins.front();
      logins.erase(logins.begin());
      return AnswerLogin(*dialog, a);
    }
    return otherDialog ? otherDialog(d) : int(QDialog::Rejected);
  }

  std::vector<LoginAnswer> logins;  // answers not used yet, in order
  // Answers given to the other dialogs (SMTP settings, preview, designer).
  std::function<int(QDialog&)> otherDialog;
};

// A small generated chain in `folder`: two companies, two branches with data, December 2016 (its
// headquarters tables and branch folders, no ledger).
inline void GenerateSmallChain(const fs::path& folder) {
  chain::ChainOptions o;
  o.out = folder.string();
  o.companies = 2;
  o.branches = 2;
  o.from = o.to = {2016, 12};
  o.checksPerDay = 2;
  o.ledger = false;
  chain::GenerateChain(o);
}

// A working folder and the console over it.
class Console : public ModalAnswers {
 public:
  // `withChain`: a generated chain of two companies and two branches with data (its
  // headquarters tables and branch folders); otherwise the folder starts empty.
  explicit Console(bool withChain) {
    if (withChain) GenerateSmallChain(dir.path());
    prompts.onModal = [this](QDialog& d) { return Answer(d); };
  }
  ~Console() { Stop(); }

  // A new start of the console: data module, events and main window, then the start-up
  // sequence with the login answers queued so far. Returns what FormCreate returned.
  bool Start() {
    Stop();
    state = store::Common{};
    dm = std::make_unique<store::TdmZR>(dir.qpath(), state, settings);
    events = std::make_unique<framework::TOVApplicationEvents>(prompts);
    ConsoleWindows windows;
    windows.openReportFilter = [this](int key, QWidget* parent) -> QWidget* {
      openedReports.push_back(key);
      auto* w = new QWidget(parent, Qt::Window);
      w->setObjectName(QStringLiteral("filter%1").arg(key));
      return w;
    };
    windows.openAdminWindow = [this, real = realAdminWindows ? AdminWindowOpener({*dm, *events, dir.qpath(), {}})
                                                             : nullptr](AdminWindow kind, QWidget* parent) -> QWidget* {
      openedAdmin.push_back(kind);
      return real ? real(kind, parent) : new QWidget;
    };
    window = std::make_unique<TOrvenstarMainfrm>(*dm, *events, std::move(windows), dir.qpath());
    return window->FormCreate();
  }
  void Stop() {
    if (window) window->close();
    window.reset();
    events.reset();
    dm.reset();
  }

  // Logs in through the menu as a user would (the login dialog answered as queued).
  void LoginThroughMenu(QString id, QString password) {
    WillLogin(std::move(id), std::move(password));
    window->actLogin()->trigger();
  }

  TDWDockingIForm& dashboard() { return *window->QNTDockingIForm(); }
  fs::path Kq(const std::string& file) const { return dir.path() / "KQDB" / file; }

  testsupport::TempFolder dir;
  store::Settings settings;  // what orvenstar.ini would hold
  testsupport::FakePrompts prompts;
  store::Common state;
  std::unique_ptr<store::TdmZR> dm;
  std::unique_ptr<framework::TOVApplicationEvents> events;
  std::unique_ptr<TOrvenstarMainfrm> window;
  std::vector<int> openedReports;  // report keys the dashboard asked for
  std::vector<AdminWindow> openedAdmin;
  bool realAdminWindows = false;  // the menus open korvane's own windows, not stand-ins
};

// korvane's options over an installation in `folder` (its tables, templates and jobs in one
// folder, as `korvane` finds them beside its program file), with the default settings and a
// fixed "now".
inline KorvaneOptions InstallationOptions(const QString& folder, const QDateTime& now) {
  KorvaneOptions options;
  options.programFolder = folder;
  options.workFolder = folder;
  options.settings = store::Settings{};
  options.now = [now] { return now; };
  return options;
}

// korvane as its program wires it (KorvaneProgram) over an installation folder (headquarters
// tables, branch folders, OVReports): the report windows, whose preview and designer run through
// FakePrompts, the report-filter windows, the administration windows and the main window.
// Modal windows are answered as ModalAnswers says.
class WiredConsole : public ModalAnswers {
 public:
  // `today` is the filter windows' today.
  WiredConsole(const QString& folder, QDate today) : events(prompts) {
    prompts.onModal = [this](QDialog& d) { return Answer(d); };
    program = std::make_unique<KorvaneProgram>(InstallationOptions(folder, QDateTime(today, QTime(12, 0))), prompts, events);
  }
  ~WiredConsole() {
    if (program) window().close();
    program.reset();
  }

  // The start-up sequence with the logins queued so far; shows the main window.
  bool Start() {
    const bool reached = window().FormCreate();
    window().resize(1200, 800);
    window().show();
    QApplication::processEvents();
    return reached;
  }
  TOrvenstarMainfrm& window() { return program->mainWindow(); }
  reports::ProgramRuntime& runtime() { return program->runtime(); }
  TDWDockingIForm& dashboard() { return *window().QNTDockingIForm(); }
  // The open report-filter window (chosen on the dashboard), or null.
  reports::TfrmMain* filterWindow() {
    auto* sub = qobject_cast<QMdiSubWindow*>(dashboard().frmMain());
    return sub ? qobject_cast<reports::TfrmMain*>(sub->widget()) : nullptr;
  }

  testsupport::FakePrompts prompts;
  framework::TOVApplicationEvents events;
  std::unique_ptr<KorvaneProgram> program;
};

// Every text drawn on the pages of a prepared report (a preview's), trimmed.
inline QStringList PageTexts(const reporting::PreparedReport& report) {
  QStringList texts;
  for (const reporting::PreparedPage& page : report.pages)
    for (const reporting::DrawItem& item : page.items) texts << item.text.trimmed();
  return texts;
}

using store::testing::PlantRow;

// Every live row of a DBF file as JSON objects, read by dbfread.
inline QJsonArray ReadRows(const fs::path& file) {
  const testsupport::ProcessResult r = testsupport::RunPythonCode(
      "import dbfread, json, sys\n"
      "rows = [dict(r) for r in dbfread.DBF(sys.argv[1], ignore_missing_memofile=True)]\n"
      "print(json.dumps(rows, default=str))\n",
      {file.string()});
  if (r.exitCode != 0) throw std::runtime_error("dbfread failed on " + file.string() + ": " + r.err);
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
}

}  // namespace orv::console::testing
