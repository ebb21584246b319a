#pragma once
// TOrvenstarMainfrm: the console's MDI main window — menus, the status bar with the current
// user, the docked report dashboard — and what it runs: the start-up sequence, login, logout,
// the rights of the current user, the SMTP settings dialog and the administration windows.
#include <QMainWindow>
#include <QPointer>
#include <map>

#include "console/console_windows.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace orv::store {
class TdmZR;
}

namespace orv::framework {
class TOVApplicationEvents;
}

namespace orv::console {

class TDWDockingIForm;

class TOrvenstarMainfrm : public QMainWindow {
 public:
  // `dm` and `events` must outlive the window; the console's own tables and the headquarters
  // tables are taken from `workFolder`: korvane passes its installation, never the folder it
  // happened to be started from.
  TOrvenstarMainfrm(store::TdmZR& dm, framework::TOVApplicationEvents& events, ConsoleWindows windows,
                    QString workFolder, QWidget* parent = nullptr);
  ~TOrvenstarMainfrm() override;

  // The start-up sequence: prepares the data store, opens AGENTS.DBF and SMTPConfig.DBF, makes
  // user 1 current, loads the session lists, docks the dashboard and runs the login. A failing
  // step is shown in the error box and skips the steps after it, except that the session lists
  // (missing headquarters tables, a first branch without REVCENT.DBF) are only reported.
  // Returns whether the sequence reached its end.
  bool FormCreate();

  // Takes the current row of tblAgents as the current user: session state, login and logout
  // actions, administration actions, the user's label.
  void ApplyUserRights();
  // Fills the session lists of companies, branches and the first branch's revenue centres.
  // Throws the table engine's error when a table cannot be read.
  void LoadMemberArrays();
  // Logs in as `idText` with `password` (as typed in the login dialog); throws
  // 'Login fail "<reason>"' and leaves the current user as it was when refused.
  void Login(const QString& idText, const QString& password);

  QAction* actLogin() const { return actLogin_; }
  QAction* actLogout() const { return actLogout_; }
  QAction* actExit() const { return actExit_; }
  QAction* actSMTPConfig() const { return actSMTPConfig_; }
  // The action of administration window `kind` (the SMTP dialog is actSMTPConfig).
  QAction* AdminAction(AdminWindow kind) const { return adminActions_.at(kind); }
  // The administration actions, SMTP settings included.
  std::vector<QAction*> AdministrationActions() const;
  QLabel* LoginuserRzlabel() const { return LoginuserRzlabel_; }
  bool UserLabelBlinks() const;
  TDWDockingIForm* QNTDockingIForm() const { return QNTDockingIForm_; }
  QMdiArea* mdiArea() const { return mdiArea_; }
  // The open windows of `kind` (each branch settings window counts).
  int OpenWindows(AdminWindow kind) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildMenus();
  void BuildStatusBar();
  void LoadCompaniesAndBranches();
  void LoadRevCenters();
  void CreateDashboard();
  // Where the dashboard is docked for the window's reading direction.
  Qt::DockWidgetArea DashboardArea() const;
  void actLoginExecute();
  // After the current user changed: the last user's report data forgotten, the dashboard's
  // list and access lists rebuilt.
  void AdjustToUser();
  void actLogoutExecute();
  void actSMTPConfigExecute();
  void OpenAdminWindow(AdminWindow kind);
  void BlinkUserLabel();
  void SetUserLabelColor(const QColor& color);
  // Connects `action` to `handler` under the error box.
  template <typename Handler>
  void OnTriggered(QAction* action, Handler handler);

  store::TdmZR& dm_;
  framework::TOVApplicationEvents& events_;
  ConsoleWindows windows_;
  QString workFolder_;
  QMdiArea* mdiArea_;
  QAction* actLogin_ = nullptr;
  QAction* actLogout_ = nullptr;
  QAction* actExit_ = nullptr;
  QAction* actSMTPConfig_ = nullptr;
  std::map<AdminWindow, QAction*> adminActions_;
  std::multimap<AdminWindow, QPointer<QMdiSubWindow>> adminWindows_;
  QLabel* LoginuserRzlabel_ = nullptr;
  QTimer* blinkTimer_;
  bool blinkOn_ = false;
  QTimer* packTimer_;
  TDWDockingIForm* QNTDockingIForm_ = nullptr;
};

}  // namespace orv::console
