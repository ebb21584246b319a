// The rights of each level: the menus, the user's label, the dashboard's list and the access
// lists of the session; what choosing a report and logging out do.
#include "console/tests/console_fixture.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QTreeWidget>
#include <algorithm>

#include "reports/core/report_kinds.h"

namespace orv::console::testing {
namespace {

using store::AccessList;

// The chain's numbers, read by dbfread: companies, branches, the first branch's revenue centres.
struct ChainNumbers {
  // One vector per table, each in the row order dbfread gives, so index 0 is the first row.
  std::vector<int32_t> companies, branches, centres;
};

// Reads the three tables straight from disk rather than from the console's state, so the
// expectations do not depend on the code under test. The centre numbers come only from the
// REVCENT.DBF in the first branch's folder.
ChainNumbers ReadNumbers(const Console& c) {
  ChainNumbers n;
  for (const QJsonValue& r : ReadRows(c.dir.path() / "CENTCNFG.DBF")) n.companies.push_back(r["CEN_NO"].toInt());
  const QJsonArray branches = ReadRows(c.dir.path() / "ESTBCNFG.DBF");
  for (const QJsonValue& r : branches) n.branches.push_back(r["EST_NO"].toInt());
  // EST_DIR is padded and may use backslashes. Trimming it and turning backslashes into slashes
  // lets it join to the chain folder.
  const fs::path folder = c.dir.path() / branches[0]["EST_DIR"].toString().trimmed().replace(u'\\', u'/').toStdString();
  // The case of the file name is not fixed, so each entry is compared to REVCENT.DBF without
  // regard to case.
  for (const auto& e : fs::directory_iterator(folder))
    if (QString::fromStdString(e.path().filename().string()).compare("REVCENT.DBF", Qt::CaseInsensitive) == 0)
      for (const QJsonValue& r : ReadRows(e.path())) n.centres.push_back(r["REV_CENTER"].toInt());
  return n;
}

// Gives the column 0 texts of the dashboard's top-level items in the order shown. Child items are
// not read.
QStringList ListedNames(Console& c) {
  QStringList names;
  QTreeWidget* tree = c.dashboard().treeReps();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(0);
  return names;
}

// Gives the display names of every report kind in the order ReportKinds gives them. When all
// reports are allowed, the dashboard is checked against this set.
QStringList AllReportNames() {
  QStringList names;
  for (const reports::ReportKind& k : reports::ReportKinds()) names << QString::fromUtf8(k.displayName);
  return names;
}

TEST(Rights, EachLevelGetsItsMenusListAndAccessLists) {
  Console c(/*withChain=*/true);
  ASSERT_TRUE(c.Start());
  const ChainNumbers n = ReadNumbers(c);
  // The level planted below needs a second company, a third branch and two centres. With fewer,
  // the indexes would run past the ends of the vectors.
  ASSERT_GE(n.companies.size(), 2u);
  ASSERT_GE(n.branches.size(), 3u);
  ASSERT_GE(n.centres.size(), 2u);
  // ACCESS_REV holds one bit per centre number: centres 1 and 3 would give 2 | 8 = 10, and 1LL <<
  // n needs n below 63. The Branches text quotes one number and lists the third branch before the
  // first. The expected list therefore shows that the quotes are dropped and that the order comes
  // from the session list, not from the text.
  const int32_t firstCentre = n.centres[0];
  const int32_t lastCentre = n.centres.back();
  // Level 5 names the second company, the first and third branch and two centres (by their bits).
  PlantRow(c.Kq("SECLEVELS.DBF"),
           {{"ID", 5}, {"NAME", QStringLiteral("Cashiers")}, {"ACCESS_R", 4 + 8 + 32},
            {"ACCESS_REV", qlonglong((1LL << firstCentre) | (1LL << lastCentre))},
            {"Companies", QString::number(n.companies[1])},
            {"Branches", QStringLiteral("\"%1\", %2").arg(n.branches[2]).arg(n.branches[0])}});
  // Level 6 allows no report. Level 7's 0x7FFFF sets the 19 low bits, matching the 19 report kinds
  // the list is checked against. Neither level names companies, branches or centres, so their
  // access lists stay empty.
  PlantRow(c.Kq("SECLEVELS.DBF"), {{"ID", 6}, {"NAME", QStringLiteral("Nothing")}, {"ACCESS_R", 0}});
  PlantRow(c.Kq("SECLEVELS.DBF"), {{"ID", 7}, {"NAME", QStringLiteral("Every report")}, {"ACCESS_R", 0x7FFFF}});
  struct User {
    int id, level;
    const char* name;
  };
  // User 6 gets level 9, for which no SECLEVELS row is planted. All four users share the password
  // pw and are active.
  for (const User u : {User{3, 5, "Cashier"}, User{4, 6, "Nobody much"}, User{5, 7, "Reader"}, User{6, 9, "Orphan"}})
    PlantRow(c.Kq("AGENTS.DBF"), {{"ID", u.id}, {"NAME", QString::fromLatin1(u.name)}, {"PASSWORD", QStringLiteral("pw")},
                                  {"LEVEL", u.level}, {"ACTIVE", true}});

  struct Case {
    const char* name;
    QString id, password;
    QStringList listed;  // in the list's order; empty: nothing
    AccessList companies, branches, centres;
  };
  // AccessList::None is what every non-administrator case expects for its three lists, and what
  // logout must restore.
  const AccessList none = AccessList::None();
  // User 2 logs in with tulip, the administrator password created at first start. Every other user
  // logs in with pw.
  const std::vector<Case> cases = {
      {"administrator", "2", "tulip", {}, AccessList::All(), AccessList::All(), AccessList::All()},
      {"level naming three reports", "3", "pw",
       {"Cash Tray Summary ", "Item Sales ", "Revenue Centers"},
       AccessList::Only({n.companies[1]}),
       AccessList::Only({n.branches[0], n.branches[2]}),  // in the order of the session list
       AccessList::Only({firstCentre, lastCentre})},
      {"level with nothing named", "4", "pw", {}, none, none, none},
      {"level with every report bit", "5", "pw", {}, none, none, none},
      {"level without a row", "6", "pw", {}, none, none, none},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Errors from earlier cases are cleared, so each login's check sees only its own messages.
    c.prompts.errors.clear();
    c.LoginThroughMenu(k.id, k.password);
    ASSERT_TRUE(c.prompts.errors.isEmpty()) << c.prompts.errors.join(" | ").toStdString();
    // Level -2 in the session state marks the administrator.
    const bool administrator = c.state.ViCurrentUserLevel == -2;
    // User 5 (level 7) is not an administrator, but its bits allow every report. Its list is
    // therefore checked like the administrator's, while its access lists stay empty.
    const bool everyReport = administrator || k.id == "5";
    if (everyReport) {
      QStringList expected = AllReportNames();
      // The size is checked first because three-iterator std::is_permutation reads as many names
      // from the shown list as the expected list holds.
      EXPECT_EQ(QStringList(ListedNames(c)).size(), 19);
      EXPECT_TRUE(std::is_permutation(expected.begin(), expected.end(), ListedNames(c).begin()));
      const QStringList shown = ListedNames(c);
      // Every adjacent pair must be in case-insensitive order, for example "Item Sales " before
      // "Revenue Centers".
      for (int i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i - 1].compare(shown[i], Qt::CaseInsensitive), 0) << "not sorted at " << shown[i].toStdString();
    } else {
      // Outside the all-reports cases the exact names and their order are compared, trailing
      // spaces included.
      EXPECT_EQ(ListedNames(c), k.listed);
    }
    EXPECT_EQ(c.state.UserCompanies, k.companies);
    EXPECT_EQ(c.state.UserBranches, k.branches);
    EXPECT_EQ(c.state.UserRevCenters, k.centres);
    // Administration actions are enabled only for the administrator. The objectName identifies any
    // action that fails.
    for (QAction* a : c.window->AdministrationActions()) EXPECT_EQ(a->isEnabled(), administrator) << a->objectName().toStdString();
    EXPECT_FALSE(c.window->actLogin()->isEnabled());
    EXPECT_TRUE(c.window->actLogout()->isEnabled());
    // A non-administrator gets a blinking red label; the administrator gets a steady green one.
    EXPECT_EQ(c.window->UserLabelBlinks(), !administrator);
    EXPECT_EQ(c.window->LoginuserRzlabel()->palette().color(QPalette::WindowText),
              administrator ? QColor(0, 128, 0) : QColor(255, 0, 0));

    // Logout: nobody again, nothing listed, nothing allowed, and the login is offered at once.
    c.window->actLogout()->trigger();
    // Logout makes user 1, the No user logged in row, current again.
    EXPECT_EQ(c.state.ViCurrentUserID, 1);
    EXPECT_TRUE(ListedNames(c).isEmpty());
    EXPECT_EQ(c.state.UserCompanies, none);
    EXPECT_EQ(c.state.UserBranches, none);
    EXPECT_EQ(c.state.UserRevCenters, none);
    // The filter text becomes .F., the xBase false literal, so no company passes it.
    EXPECT_EQ(c.state.VsUserCompaniesFilter(), QStringLiteral(".F."));
    for (QAction* a : c.window->AdministrationActions()) EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(c.window->actLogin()->isEnabled());
    EXPECT_FALSE(c.window->UserLabelBlinks());
    // The last modal shown is the Login dialog, opened right after logout. The next turn of the
    // loop logs in again through the menu.
    EXPECT_EQ(c.prompts.modalTitles.back(), QStringLiteral("Login"));
  }
}



// Logs in as administrator so that every report is listed. openedReports records the key of each
// filter window opened, in order.
TEST(Dashboard, ChoosingAReportOpensItsFilterWindowAndLogoutClosesIt) {
  Console c(/*withChain=*/true);
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  c.window->show();
  // Filling the list must not count as choosing an entry.
  ASSERT_TRUE(c.openedReports.empty()) << "nothing opens while the list fills";
  Choose(c.dashboard(), QStringLiteral("Branch Sales "));
  ASSERT_EQ(c.openedReports, std::vector<int>{1});
  // QPointer turns null when its widget is deleted, which is how the test sees that the filter
  // window was freed.
  QPointer<QWidget> branchSales = c.dashboard().frmMain();
  ASSERT_TRUE(branchSales);
  // The entry already chosen opens nothing more.
  Choose(c.dashboard(), QStringLiteral("Branch Sales "));
  EXPECT_EQ(c.openedReports, std::vector<int>{1});
  // Another report frees the open filter window first.
  Choose(c.dashboard(), QStringLiteral("Delivery Charge per Resturant"));
  // Delivery's key is 0x40000, so the recorded keys are not list positions.
  EXPECT_EQ(c.openedReports, (std::vector<int>{1, 0x40000}));
  EXPECT_FALSE(branchSales);
  QPointer<QWidget> delivery = c.dashboard().frmMain();
  ASSERT_TRUE(delivery);
  c.window->actLogout()->trigger();
  // Logout deletes the open filter window and empties the list without opening another window, so
  // the count stays 2.
  EXPECT_FALSE(delivery);
  EXPECT_TRUE(c.dashboard().ListedKeys().empty());
  EXPECT_EQ(c.openedReports.size(), 2u);
}

TEST(Dashboard, CannotBeClosedOrMoved) {
  Console c(/*withChain=*/true);
  ASSERT_TRUE(c.Start());
  TDWDockingIForm& d = c.dashboard();
  // With no features the dock has no close button and cannot be floated or moved.
  EXPECT_EQ(d.features(), QDockWidget::NoDockWidgetFeatures);
  c.window->show();
  // close() returns false when the close is refused, and the dock stays visible.
  EXPECT_FALSE(d.close());
  EXPECT_TRUE(d.isVisible());
}

TEST(Dashboard, ScreenshotAfterTheAdministratorsLoginShowsEveryEntry) {
  Console c(/*withChain=*/true);
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  // The rows are checked against this window size, so each of the 19 entries must fit inside the
  // grab.
  c.window->resize(1000, 760);
  c.window->show();
  QApplication::processEvents();
  const QImage shot = c.window->grab().toImage();
  QTreeWidget* tree = c.dashboard().treeReps();
  ASSERT_EQ(tree->topLevelItemCount(), 19);
  const QColor background = tree->palette().color(QPalette::Base);
  // Text ink in a rectangle of the screenshot: pixels clearly darker than the list's background.
  auto ink = [&](const QRect& r) {
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (QColor(shot.pixel(x, y)).lightness() < background.lightness() - 100) ++dark;
    return dark;
  };
  // visualItemRect is in viewport coordinates while the grab is of the whole window, so each row
  // is shifted by the viewport's origin within the window.
  const QPoint offset = tree->viewport()->mapTo(c.window.get(), QPoint(0, 0));
  QRect last;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QRect row = tree->visualItemRect(tree->topLevelItem(i)).translated(offset);
    ASSERT_TRUE(shot.rect().contains(row)) << "entry " << i << " is off the screen";
    // More than 10 dark pixels in a row's rectangle means its text was drawn.
    EXPECT_GT(ink(row), 10) << tree->topLevelItem(i)->text(0).toStdString();
    last = row;
  }
  // Below the last entry the list is empty.
  const QRect below(last.left(), last.bottom() + 4, last.width(), last.height());
  // The check runs only when the rectangle lies inside both the screenshot and the list's
  // viewport. With a full list it may fall outside the viewport and is skipped.
  if (shot.rect().contains(below) && tree->viewport()->rect().translated(offset).contains(below))
    EXPECT_EQ(ink(below), 0);
  // The screenshot is saved beside the test's files for inspection.
  shot.save(Q(c.dir.path() / "main_window.png"));
}

TEST(AdministrationWindows, OpenOnceOrAnewAndLogoutClosesUsersAndLevels) {
  Console c(/*withChain=*/false);
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  // Users and BranchSettings are each triggered twice, for seven triggers in all.
  for (AdminWindow kind : {AdminWindow::Users, AdminWindow::Users, AdminWindow::PermissionLevels,
                           AdminWindow::Recipients, AdminWindow::TaskList, AdminWindow::BranchSettings,
                           AdminWindow::BranchSettings})
    c.window->AdminAction(kind)->trigger();
  // Six windows are created from seven triggers: the second Users trigger makes none, while the
  // second Branch Settings trigger makes one more.
  EXPECT_EQ(c.openedAdmin.size(), 6u) << "a second Users window is not created";
  const std::vector<std::pair<AdminWindow, int>> open = {{AdminWindow::Users, 1},      {AdminWindow::PermissionLevels, 1},
                                                         {AdminWindow::Recipients, 1}, {AdminWindow::TaskList, 1},
                                                         {AdminWindow::BranchSettings, 2}};
  for (const auto& [kind, count] : open) EXPECT_EQ(c.window->OpenWindows(kind), count) << AdminWindowName(kind).toStdString();
  EXPECT_EQ(c.window->mdiArea()->subWindowList().size(), 6);
  // Logout closes only the Users and Permission Levels windows, leaving four of the six
  // subwindows.
  c.window->actLogout()->trigger();
  const std::vector<std::pair<AdminWindow, int>> after = {{AdminWindow::Users, 0},      {AdminWindow::PermissionLevels, 0},
                                                          {AdminWindow::Recipients, 1}, {AdminWindow::TaskList, 1},
                                                          {AdminWindow::BranchSettings, 2}};
  for (const auto& [kind, count] : after) EXPECT_EQ(c.window->OpenWindows(kind), count) << AdminWindowName(kind).toStdString();
  EXPECT_EQ(c.window->mdiArea()->subWindowList().size(), 4);
}

}  // namespace
}  // namespace orv::console::testing
