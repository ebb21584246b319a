// The administration windows as the menus open them in the main window: each shows its columns
// whole, lies inside the workspace and shows no label's "&", on a small and a large screen.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include "console/tests/console_fixture.h"
#include "testsupport/window_checks.h"

namespace orv::console::testing {
namespace {

struct ScreenCase {
  const char* name;
  QSize mainWindow;
};

class WindowSizes : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WindowSizes, EachAdministrationWindowShowsItsColumnsWholeInsideTheWorkspace) {
  Console c(/*withChain=*/true);
  c.realAdminWindows = true;
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  c.window->resize(GetParam().mainWindow);
  c.window->show();
  QApplication::processEvents();
  QMdiArea& area = *c.window->mdiArea();

  for (AdminWindow kind : {AdminWindow::Users, AdminWindow::PermissionLevels, AdminWindow::Recipients,
                           AdminWindow::TaskList, AdminWindow::BranchSettings}) {
    SCOPED_TRACE(AdminWindowName(kind).toStdString());
    c.window->AdminAction(kind)->trigger();
    QApplication::processEvents();
    QMdiSubWindow* sub = area.activeSubWindow();
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->widget(), nullptr);
    EXPECT_TRUE(testsupport::InsideWorkspace(area, *sub))
        << "window at " << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x"
        << sub->height() << ", workspace " << area.viewport()->width() << "x" << area.viewport()->height();
    EXPECT_EQ(testsupport::LabelsShowingAmpersand(*sub), QStringList());
    EXPECT_EQ(testsupport::ClippedColumns(*sub), QStringList());
    // Every page of a window with pages (the recipients' groups and recipients).
    for (QTabWidget* pages : sub->findChildren<QTabWidget*>()) {
      for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(testsupport::ClippedColumns(*sub), QStringList()) << "page " << pages->tabText(i).toStdString();
      }
    }
    sub->close();
    QApplication::processEvents();
  }
  EXPECT_EQ(c.prompts.errors, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowSizes,
                         ::testing::Values(ScreenCase{"Screen1280x800", {1280, 800}},
                                           ScreenCase{"Screen1920x1080", {1920, 1080}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::console::testing
