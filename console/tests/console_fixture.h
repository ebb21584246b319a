#pragma once
// What the console tests share: a working folder (empty, or holding a small generated chain),
// the main window over it with the user played by FakePrompts, rows planted straight into the
// own tables (the store tests' PlantRow), and dbfread as the independent reader of what the console wrote.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/login_dialog.h"
#include "console/main_window.h"
#include "console/report_dashboard.h"
#include "framework/application_events.h"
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

// Fills the login dialog with `a` as a user types it and presses its button; returns the
// dialog's result.
inline int AnswerLogin(TfrmLogin& dialog, const LoginAnswer& a) {
  QTest::keyClicks(dialog.editID(), a.id);
  QTest::keyClicks(dialog.editPass(), a.password);
  QTest::mouseClick(a.pressLogin ? dialog.btnLogin() : dialog.btnCancel(), Qt::LeftButton);
  return dialog.result();
}

// A working folder and the console over it.
class Console {
 public:
  // `withChain`: a generated chain of two companies and two branches with data (its
  // headquarters tables and branch folders); otherwise the folder starts empty.
  explicit Console(bool withChain) {
    if (withChain) {
      chain::ChainOptions o;
      o.out = dir.path().string();
      o.companies = 2;
      o.branches = 2;
      o.from = o.to = {2016, 12};
      o.checksPerDay = 2;
      o.ledger = false;
      chain::GenerateChain(o);
    }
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
    windows.openAdminWindow = [this](AdminWindow kind, QWidget*) -> QWidget* {
      openedAdmin.push_back(kind);
      return new QWidget;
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

  // Queues the answer of the next login dialog.
  void WillLogin(QString id, QString password, bool pressLogin = true) {
    logins.push_back({std::move(id), std::move(password), pressLogin});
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
  std::vector<LoginAnswer> logins;  // answers not used yet, in order
  std::vector<int> openedReports;  // report keys the dashboard asked for
  std::vector<AdminWindow> openedAdmin;
  // Answers given to dialogs other than the login (SMTP settings); unset: Cancel.
  std::function<int(QDialog&)> otherDialog;

 private:
  int Answer(QDialog& d) {
    if (auto* dialog = dynamic_cast<TfrmLogin*>(&d)) {
      if (logins.empty()) return QDialog::Rejected;
      const LoginAnswer a = logins.front();
      logins.erase(logins.begin());
      return AnswerLogin(*dialog, a);
    }
    return otherDialog ? otherDialog(d) : int(QDialog::Rejected);
  }
};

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
