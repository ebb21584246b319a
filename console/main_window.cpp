/*
 * Runs the console's main window: an MDI area for administration windows, a docked report
 * dashboard, menus enabled by the current user's level, and a status-bar label with the user's
 * name. FormCreate runs the start-up steps in order: prepare the data store, open the users and
 * SMTP tables, apply the first user row's rights, load the company, branch and revenue-centre
 * lists, create the dashboard, then offer the login. Login and logout both pass through
 * ApplyUserRights, which reads the current users row, and AdjustToUser, which refreshes the
 * dashboard and drops report runs. A timer retries pending table packs until the window closes.
 */
#include "console/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <stdexcept>

#include "console/login_dialog.h"
#include "console/report_dashboard.h"
#include "console/smtp_config_dialog.h"
#include "data/table_use.h"
#include "framework/application_events.h"
#include "framework/user_prompts.h"
#include "framework/window_fit.h"
#include "store/branch_folder.h"
#include "store/data_store.h"
#include "store/dm_zr.h"
#include "store/login.h"

namespace orv::console {

namespace {

// The users row with ID 1 stands for nobody logged in; while it is current, only the login action
// is enabled.
constexpr int kNobodyUserId = 1;
// Levels -1 and -2 keep the user's label steady green; any other level makes it blink.
constexpr int kNobodyLevel = -1;
// Only this level enables the administration actions.
constexpr int kAdministratorLevel = -2;
constexpr int kBlinkMs = 1000;          // the user's label: 1000 ms on, 1000 ms off
constexpr int kPackRetryMs = 5000;      // how often a pack that had to wait is tried again
// Width in pixels the dashboard dock is resized to whenever it is placed.
constexpr int kDashboardWidth = 225;

// Green while the label is steady, red and maroon alternating while it blinks.
const QColor kUserGreen(0, 128, 0);
const QColor kUserRed(255, 0, 0);
const QColor kUserMaroon(128, 0, 0);

// The message is stored as UTF-8 by toStdString, which Login reads back with fromUtf8 when it
// wraps an error.
struct ConsoleError : std::runtime_error {
  explicit ConsoleError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Whether windows of `kind` exist once at most (a new one only when none is open).
bool SingleInstance(AdminWindow kind) { return kind != AdminWindow::BranchSettings; }

}  // namespace

// The return after the switch is reached only for a value outside the enum.
QString AdminWindowName(AdminWindow kind) {
  switch (kind) {
    case AdminWindow::Users: return QStringLiteral("Users");
    case AdminWindow::PermissionLevels: return QStringLiteral("Permision Levels");
    case AdminWindow::Recipients: return QStringLiteral("Recipients Definations");
    case AdminWindow::TaskList: return QStringLiteral("Task Schedular");
    case AdminWindow::BranchSettings: return QStringLiteral("Branches info");
  }
  return {};
}

// Each menu handler runs inside framework::Guarded over events_, with this window as sender; the
// triggered flag is dropped.
template <typename Handler>
void TOrvenstarMainfrm::OnTriggered(QAction* action, Handler handler) {
  connect(action, &QAction::triggered, this, framework::Guarded(events_, this, [handler](bool) { handler(); }));
}

// The pack timer starts at once, while the blink timer starts only when ApplyUserRights finds a
// level other than -1 and -2.
TOrvenstarMainfrm::TOrvenstarMainfrm(store::TdmZR& dm, framework::TOVApplicationEvents& events,
                                     ConsoleWindows windows, QString workFolder, QWidget* parent)
    : QMainWindow(parent),
      dm_(dm),
      events_(events),
      windows_(std::move(windows)),
      workFolder_(std::move(workFolder)),
      mdiArea_(new QMdiArea(this)),
      blinkTimer_(new QTimer(this)),
      packTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("OrvenstarMainfrm"));
  setWindowTitle(QStringLiteral("Quillmere's Orvenstar Reports Build No (14)"));
  setCentralWidget(mdiArea_);
  BuildMenus();
  BuildStatusBar();
  blinkTimer_->setInterval(kBlinkMs);
  connect(blinkTimer_, &QTimer::timeout, this, [this] { BlinkUserLabel(); });
  // A delete whose pack waited for the engine to let go of the table packs as soon as it can.
  packTimer_->setInterval(kPackRetryMs);
  connect(packTimer_, &QTimer::timeout, this, framework::Guarded(events_, this, [this] { dm_.RetryPendingPacks(); }));
  packTimer_->start();
}

TOrvenstarMainfrm::~TOrvenstarMainfrm() = default;

// adminActions_, keyed by kind, drives both the trigger connections and AdministrationActions.
void TOrvenstarMainfrm::BuildMenus() {
  auto action = [](QMenu* menu, const QString& text, const char* name) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  QMenu* file = menuBar()->addMenu(tr("&File"));
  actLogin_ = action(file, tr("Agent &Login"), "actLogin");
  actLogout_ = action(file, tr("Log&out"), "actLogout");
  file->addSeparator();
  actExit_ = action(file, tr("E&xit"), "actExit");
  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  adminActions_[AdminWindow::Users] = action(edit, tr("&Users"), "actEditAgents");
  adminActions_[AdminWindow::PermissionLevels] = action(edit, tr("&Permision Levels"), "actEditSecAccessLevel");
  adminActions_[AdminWindow::BranchSettings] = action(edit, tr("Branches info"), "ActEstbconfig");
  QMenu* mail = menuBar()->addMenu(tr("Scheduler and Mail Configurations "));
  adminActions_[AdminWindow::Recipients] = action(mail, tr("Recipients Definations"), "ActRecipientGroups");
  adminActions_[AdminWindow::TaskList] = action(mail, tr("Task Schedular"), "ActTaskSchedular");
  actSMTPConfig_ = action(mail, tr("SMTP Configurations"), "actSMTPConfig");

  OnTriggered(actLogin_, [this] { actLoginExecute(); });
  OnTriggered(actLogout_, [this] { actLogoutExecute(); });
  OnTriggered(actExit_, [this] { close(); });
  OnTriggered(actSMTPConfig_, [this] { actSMTPConfigExecute(); });
  // kind = kind copies the structured binding, because a lambda cannot capture a structured
  // binding directly before C++20.
  for (const auto& [kind, a] : adminActions_) OnTriggered(a, [this, kind = kind] { OpenAdminWindow(kind); });
  // Nothing is allowed before the start-up sequence has made user 1 current.
  for (QAction* a : AdministrationActions()) a->setEnabled(false);
  actLogout_->setEnabled(false);
}

void TOrvenstarMainfrm::BuildStatusBar() {
  auto* caption = new QLabel(tr("User :"), this);
  LoginuserRzlabel_ = new QLabel(this);
  LoginuserRzlabel_->setObjectName(QStringLiteral("LoginuserRzlabel"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  LoginuserRzlabel_->setFont(bold);
  statusBar()->addWidget(caption);
  statusBar()->addWidget(LoginuserRzlabel_);
}

// Returns the administration actions and SMTP configuration, the set enabled together only for
// level -2.
std::vector<QAction*> TOrvenstarMainfrm::AdministrationActions() const {
  std::vector<QAction*> all;
  for (const auto& [kind, a] : adminActions_) all.push_back(a);
  all.push_back(actSMTPConfig_);
  return all;
}

// Each step runs through events_.Guard with this window as sender. A failed step stops the
// start-up and returns false, except the list-loading steps, which may fail without stopping it.
// Revenue centres are loaded only when the company and branch lists loaded. The login is offered
// only if the first users row is user 1, since otherwise actLogin_ is disabled.
bool TOrvenstarMainfrm::FormCreate() {
  QObject* sender = this;
  auto run = [&](auto step) { return events_.Guard(sender, step); };
  if (!run([this] { store::PrepareDataStore(dm_, workFolder_); })) return false;
  if (!run([this] {
        dm_.tblAgents.Open();
        dm_.tblSMTPconfig.Open();
        // Makes the first users row current, and ApplyUserRights reads it as the current user.
        dm_.tblAgents.First();
      }))
    return false;
  if (!run([this] { ApplyUserRights(); })) return false;
  // The session lists only limit what can be chosen: missing headquarters tables or a first
  // branch without its revenue centres are reported and the console still reaches the login.
  if (run([this] { LoadCompaniesAndBranches(); })) run([this] { LoadRevCenters(); });
  if (!run([this] { CreateDashboard(); })) return false;
  return run([this] {
    if (actLogin_->isEnabled()) actLoginExecute();
  });
}

// Reads ID, LEVEL and NAME from whatever users row is current, so callers must position it first.
// For example, ID 5 at level 3 disables login, enables logout, disables every administration
// action and starts the label blinking red.
void TOrvenstarMainfrm::ApplyUserRights() {
  data::DbfDataset& agents = dm_.tblAgents;
  const int id = agents.FieldByName(QStringLiteral("ID")).AsInteger();
  const int level = agents.FieldByName(QStringLiteral("LEVEL")).AsInteger();
  const QString name = agents.FieldByName(QStringLiteral("NAME")).AsString();
  dm_.state.ViCurrentUserID = id;
  dm_.state.ViCurrentUserLevel = level;
  actLogin_->setEnabled(id == kNobodyUserId);
  actLogout_->setEnabled(!actLogin_->isEnabled());
  LoginuserRzlabel_->setText(name);
  // The timer stops and the label turns green before anything else, so a previous user's blinking
  // never carries over.
  blinkTimer_->stop();
  SetUserLabelColor(kUserGreen);
  const bool administrator = level == kAdministratorLevel;
  for (QAction* a : AdministrationActions()) a->setEnabled(administrator);
  if (!administrator && level != kNobodyLevel) {
    blinkOn_ = true;
    SetUserLabelColor(kUserRed);
    blinkTimer_->start();
  }
}

void TOrvenstarMainfrm::SetUserLabelColor(const QColor& color) {
  QPalette p = LoginuserRzlabel_->palette();
  p.setColor(QPalette::WindowText, color);
  LoginuserRzlabel_->setPalette(p);
}

// Each 1000 ms tick flips blinkOn_. ApplyUserRights sets it true before starting the timer, so the
// first tick shows maroon.
void TOrvenstarMainfrm::BlinkUserLabel() {
  blinkOn_ = !blinkOn_;
  SetUserLabelColor(blinkOn_ ? kUserRed : kUserMaroon);
}

bool TOrvenstarMainfrm::UserLabelBlinks() const { return blinkTimer_->isActive(); }

// Unlike FormCreate, a failure in the first list propagates here before the revenue centres are
// read.
void TOrvenstarMainfrm::LoadMemberArrays() {
  LoadCompaniesAndBranches();
  LoadRevCenters();
}

// Clears and refills the companies from CENTCNFG.DBF (trimmed name, bit of CEN_NO, CEN_NO) and the
// branches from ESTBCNFG.DBF, both through the scratch handle tblZR. If a read throws, a list
// keeps only the rows added before the failure.
void TOrvenstarMainfrm::LoadCompaniesAndBranches() {
  store::Common& s = dm_.state;
  s.VarrCompanies.clear();
  s.VarrBranches.clear();
  // The scratch handles read the headquarters files of the working folder here.
  dm_.dbLoc.SetFolder(workFolder_);
  dm_.tblZR.SetTableName(QStringLiteral("CENTCNFG.DBF"));
  for (data::OpenedFor t(dm_.tblZR, std::nullopt); !t->Eof(); t->Next()) {
    const int cen = t->FieldByName(QStringLiteral("CEN_NO")).AsInteger();
    s.VarrCompanies.push_back({t->FieldByName(QStringLiteral("CEN_NAME")).AsString().trimmed(), store::BitOf(cen), cen});
  }
  dm_.tblZR.SetTableName(QStringLiteral("ESTBCNFG.DBF"));
  for (data::OpenedFor t(dm_.tblZR, std::nullopt); !t->Eof(); t->Next())
    s.VarrBranches.push_back({t->FieldByName(QStringLiteral("EST_NAME")).AsString().trimmed(),
                              t->FieldByName(QStringLiteral("EST_NO")).AsInteger()});
}

// Reads EST_DIR from the first ESTBCNFG row, resolves it with store::BranchFolder, and reads
// REVCENT.DBF there through tblZR2. With no branch rows the list stays empty without an error; an
// empty folder throws, which FormCreate reports and passes over.
void TOrvenstarMainfrm::LoadRevCenters() {
  // Every branch is taken to have the revenue centres of the first one.
  store::Common& s = dm_.state;
  s.VarrRevCenters.clear();
  QString estDir;
  dm_.dbLoc.SetFolder(workFolder_);
  dm_.tblZR.SetTableName(QStringLiteral("ESTBCNFG.DBF"));
  {
    data::OpenedFor branches(dm_.tblZR, std::nullopt);
    if (branches->Eof()) return;
    estDir = branches->FieldByName(QStringLiteral("EST_DIR")).AsString();
  }
  const std::filesystem::path folder = store::BranchFolder(dm_, estDir);
  if (folder.empty()) throw ConsoleError(tr("The first branch names no data folder, so no revenue centres are known."));
  // dbLoc is left at the branch folder, so every later scratch read sets its own folder first, as
  // both loaders do.
  dm_.dbLoc.SetFolder(QString::fromStdString(folder.string()));
  dm_.tblZR2.SetTableName(QStringLiteral("REVCENT.DBF"));
  for (data::OpenedFor t(dm_.tblZR2, std::nullopt); !t->Eof(); t->Next()) {
    const int rc = t->FieldByName(QStringLiteral("REV_CENTER")).AsInteger();
    s.VarrRevCenters.push_back({t->FieldByName(QStringLiteral("RC_NAME")).AsString().trimmed(), store::BitOf(rc), rc});
  }
}

// Created once, after the rights and lists are in place; the dashboard receives the filter-window
// opener and opens report filters itself.
void TOrvenstarMainfrm::CreateDashboard() {
  QNTDockingIForm_ = new TDWDockingIForm(dm_, events_, windows_.openReportFilter, this);
  addDockWidget(DashboardArea(), QNTDockingIForm_);
  resizeDocks({QNTDockingIForm_}, {kDashboardWidth}, Qt::Horizontal);
}

Qt::DockWidgetArea TOrvenstarMainfrm::DashboardArea() const {
  // The dashboard stands at the edge where reading starts: the right one in right-to-left.
  return layoutDirection() == Qt::RightToLeft ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
}

// When the layout direction changes, the dock moves to the new reading edge and takes the fixed
// width again. Nothing happens before the dashboard exists or when it already sits there.
void TOrvenstarMainfrm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::LayoutDirectionChange || !QNTDockingIForm_) return;
  if (dockWidgetArea(QNTDockingIForm_) == DashboardArea()) return;
  addDockWidget(DashboardArea(), QNTDockingIForm_);
  resizeDocks({QNTDockingIForm_}, {kDashboardWidth}, Qt::Horizontal);
}

// A cancelled dialog or an empty ID ends quietly. Otherwise Login's exceptions propagate to the
// guard of the action or of FormCreate.
void TOrvenstarMainfrm::actLoginExecute() {
  TfrmLogin dialog(this);
  if (events_.prompts().ExecModal(dialog) != QDialog::Accepted || dialog.editID()->text().isEmpty()) return;
  Login(dialog.editID()->text(), dialog.editPass()->text());
}

// Every failure leaves as a ConsoleError that wraps the inner message in Login fail; ID text 1,
// for example, carries the nobody message. CloseAgents closes the users table on every exit, on
// success too.
void TOrvenstarMainfrm::Login(const QString& idText, const QString& password) {
  struct CloseAgents {
    data::DbfDataset& agents;
    ~CloseAgents() { agents.Close(); }
  } closeAgents{dm_.tblAgents};
  try {
    bool isNumber = false;
    // Text beyond int range also fails toInt and is reported as not a valid integer.
    const int id = idText.toInt(&isNumber);
    if (!isNumber) throw ConsoleError(QStringLiteral("'%1' is not a valid integer value").arg(idText));
    if (id == kNobodyUserId) throw ConsoleError(QStringLiteral("User 1 stands for nobody logged in and cannot log in"));
    // Opened afresh, so users another window or program added since start-up can log in.
    dm_.tblAgents.Close();
    // Only Accepted goes on to apply the rights; the other results become errors.
    switch (store::VerifyAndUpgradePassword(dm_, id, password)) {
      case store::LoginCheck::UnknownUser: throw ConsoleError(QStringLiteral("User ID not Exist"));
      case store::LoginCheck::Refused: throw ConsoleError(QStringLiteral("Incorrect password"));
      case store::LoginCheck::Accepted: break;
    }
    ApplyUserRights();
    AdjustToUser();
  } catch (const std::exception& e) {
    throw ConsoleError(QStringLiteral("Login fail \"%1\"").arg(QString::fromUtf8(e.what())));
  }
}

// Runs after every login and logout, so the dashboard's reports and privileges match the new user
// and no earlier report data stays.
void TOrvenstarMainfrm::AdjustToUser() {
  if (QNTDockingIForm_) {
    QNTDockingIForm_->AdjustUserReports();
    QNTDockingIForm_->AdjustUserPrivirages();
  }
  if (windows_.forgetReportRuns) windows_.forgetReportRuns();
}

// Reopening the users table makes ApplyUserRights read the row it starts on. The Users and
// Permission Levels windows are deleted first, then the login dialog is offered at once.
void TOrvenstarMainfrm::actLogoutExecute() {
  dm_.tblAgents.Close();
  dm_.tblAgents.Open();
  for (AdminWindow kind : {AdminWindow::Users, AdminWindow::PermissionLevels}) {
    auto [from, to] = adminWindows_.equal_range(kind);
    // Entries whose window already closed give null, and deleting null does nothing; erase then
    // drops every entry of the kind.
    for (auto it = from; it != to; ++it) delete it->second.data();
    adminWindows_.erase(kind);
  }
  ApplyUserRights();
  AdjustToUser();
  actLoginExecute();
}

// Works on a single row: appends one when the table is empty, otherwise edits the current row.
// Accept posts and reject cancels.
void TOrvenstarMainfrm::actSMTPConfigExecute() {
  data::DbfDataset& smtp = dm_.tblSMTPconfig;
  smtp.Open();
  // A row left in edit mode by a refused post keeps what the user typed.
  if (!smtp.editing()) {
    if (smtp.Eof() && smtp.Bof()) smtp.Append();
    else smtp.Edit();
  }
  TSMTPConfigfrm dialog(smtp, this);
  if (events_.prompts().ExecModal(dialog) != QDialog::Accepted) {
    smtp.Cancel();
    return;
  }
  smtp.Post();
  // Pending packs are tried right after the post instead of waiting for the next 5000 ms tick.
  dm_.RetryPendingPacks();
}

// For a single-instance kind, a live window is activated instead of creating another, and stale
// entries of that kind are then erased. Branch settings may be opened any number of times. A new
// widget is shown in the MDI area, its sub-window is deleted on close, and it is tracked by kind.
void TOrvenstarMainfrm::OpenAdminWindow(AdminWindow kind) {
  if (SingleInstance(kind)) {
    for (auto [it, end] = adminWindows_.equal_range(kind); it != end; ++it) {
      if (it->second) {
        mdiArea_->setActiveSubWindow(it->second);
        return;
      }
    }
    adminWindows_.erase(kind);
  }
  if (!windows_.openAdminWindow) return;
  QWidget* window = windows_.openAdminWindow(kind, this);
  if (!window) return;
  QMdiSubWindow* sub = framework::ShowInWorkspace(*mdiArea_, window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  adminWindows_.emplace(kind, sub);
}

// Counts the tracked sub-windows of kind; entries whose window closed test false and are not
// counted.
int TOrvenstarMainfrm::OpenWindows(AdminWindow kind) const {
  int n = 0;
  for (auto [it, end] = adminWindows_.equal_range(kind); it != end; ++it) n += it->second ? 1 : 0;
  return n;
}

// The SMTP table closes under the guard, so a failure there does not block the close. Both timers
// stop so neither fires during shutdown, and the close is always accepted.
void TOrvenstarMainfrm::closeEvent(QCloseEvent* event) {
  events_.Guard(this, [this] { dm_.tblSMTPconfig.Close(); });
  packTimer_->stop();
  blinkTimer_->stop();
  event->accept();
}

}  // namespace orv::console
