// The reports as a user reaches them through the wired console: after another user's run, a
// user sees only the companies, branches and revenue centres of the level, in the preview and
// in the designer's preview.
#include "console/tests/console_fixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <map>
#include <set>

#include "reporting/ui/designer_window.h"
#include "store/data_store.h"
#include "reporting/ui/preview_window.h"
#include "reports/tests/sales_modules_oracle.h"

namespace orv::console::testing {
namespace {

namespace rt = reports::test;

constexpr int kBranchSales = 1;
constexpr int kRevCentSummary = 8;
const QDate kFrom(2016, 11, 1), kTo(2017, 1, 31);

// The ordinary user of these tests: level 5 with reports 1, 8 and 32, company 1, branches 1 and
// 4, revenue centres 1 and 3; user 3 with the password "pw".
void PlantOrdinaryUser(const fs::path& kq) {
  PlantRow(kq / "SECLEVELS.DBF", {{"ID", 5}, {"NAME", QStringLiteral("Branch managers")}, {"ACCESS_R", 1 + 8 + 32},
                                  {"ACCESS_REV", qlonglong((1LL << 1) | (1LL << 3))},
                                  {"Companies", QStringLiteral("1")}, {"Branches", QStringLiteral("1,4")}});
  PlantRow(kq / "AGENTS.DBF", {{"ID", 3}, {"NAME", QStringLiteral("Manager")}, {"PASSWORD", QStringLiteral("pw")},
                               {"LEVEL", 5}, {"ACTIVE", true}});
}

// A chain of two companies: branches 1, 2 and 4 in company 1, branch 3 in company 2.
orv::chain::ChainOptions SmallChain() {
  orv::chain::ChainOptions o;
  o.checksPerDay = 4;
  return o;
}

// EST_NO -> EST_NAME (trimmed) of the chain's branches with data, from the ledger.
std::map<int, QString> BranchNames(const fs::path& chain) {
  std::map<int, QString> names;
  for (const rt::LedgerRows::Row& r : rt::LedgerRows(chain, "branches").rows)
    names[rt::Int(r, "EST_NO")] = QString::fromStdString(r.at("EST_NAME")).trimmed();
  return names;
}

// The rows of a criteria dataset (FilterName, Filter) by name.
std::map<QString, QString> CriteriaOf(data::MemDataset& rows) {
  std::map<QString, QString> out;
  if (!rows.active()) return out;
  for (int row = 0; row < rows.RecordCount(); ++row)
    out[rows.ValueAt(row, rows.FieldByName(QStringLiteral("FilterName")).index()).toString()] =
        rows.ValueAt(row, rows.FieldByName(QStringLiteral("Filter")).index()).toString();
  return out;
}

// Opens `report` on the dashboard, sets the period and presses the print button (ticking
// "Modify Report" first for the designer).
void Print(WiredConsole& c, const QString& report, bool design) {
  Choose(c.dashboard(), report);
  reports::TfrmMain* f = c.filterWindow();
  ASSERT_NE(f, nullptr);
  f->editFromDate->setDate(kFrom);
  f->editToDate->setDate(kTo);
  if (design) QTest::mouseClick(f->cbDesign, Qt::LeftButton, {}, QPoint(4, f->cbDesign->height() / 2));
  ASSERT_EQ(f->cbDesign->isChecked(), design);
  QTest::mouseClick(f->btnPrint, Qt::LeftButton);
}

TEST(WiredReports, TheDesignersPreviewAfterALogoutShowsOnlyTheNewUsersBranches) {
  rt::ChainFolder chain(SmallChain(), /*withTemplates=*/true);
  const std::map<int, QString> names = BranchNames(chain.chain);
  ASSERT_TRUE(names.count(1) && names.count(2) && names.count(3) && names.count(4));
  WiredConsole c(chain.folder, QDate(2017, 1, 11));
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  PlantOrdinaryUser(fs::path(chain.chain) / "KQDB");

  // The administrator prints branch sales over every branch.
  QStringList adminTexts;
  c.otherDialog = [&](QDialog& d) -> int {
    if (auto* preview = dynamic_cast<reporting::PreviewWindow*>(&d)) adminTexts = PageTexts(preview->report());
    return QDialog::Rejected;
  };
  Print(c, QStringLiteral("Branch Sales "), /*design=*/false);
  for (const auto& [est, name] : names) EXPECT_TRUE(adminTexts.contains(name)) << name.toStdString();

  // Logout, and the ordinary user logs in: nothing of the administrator's run is left.
  c.WillLogin(QStringLiteral("3"), QStringLiteral("pw"));
  c.window().actLogout()->trigger();
  ASSERT_EQ(c.runtime().state().ViCurrentUserID, 3);
  reports::TdmReport& branchSales = c.runtime().Module(kBranchSales);
  EXPECT_EQ(branchSales.tblData.RecordCount(), 0);
  EXPECT_EQ(branchSales.tblCompanies.RecordCount(), 0);
  EXPECT_TRUE(CriteriaOf(branchSales.tblReportFilters).empty());
  EXPECT_TRUE(CriteriaOf(c.runtime().dm().tblFilters).empty());

  // "Modify Report", "Design Report", then the designer's preview.
  QStringList designerTexts;
  std::map<QString, QString> printedCriteria;
  int designers = 0;
  c.otherDialog = [&](QDialog& d) -> int {
    if (auto* designer = dynamic_cast<reporting::DesignerWindow*>(&d)) {
      ++designers;
      std::unique_ptr<reporting::PreviewWindow> preview = designer->CreatePreview();
      if (preview) designerTexts = PageTexts(preview->report());
      printedCriteria = CriteriaOf(branchSales.tblReportFilters);
    }
    return QDialog::Rejected;
  };
  Print(c, QStringLiteral("Branch Sales "), /*design=*/true);
  ASSERT_EQ(designers, 1);
  EXPECT_TRUE(c.prompts.errors.isEmpty()) << c.prompts.errors.join(u'\n').toStdString();
  for (const auto& [est, name] : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(designerTexts.contains(name), est == 1 || est == 4);
  }
  // The Selection block says what was applied, though nothing was ticked.
  EXPECT_EQ(printedCriteria[QStringLiteral("Companies:")], QStringLiteral("1"));
  EXPECT_EQ(printedCriteria[QStringLiteral("Branches:")], QStringLiteral("1,4"));
  EXPECT_EQ(printedCriteria[QStringLiteral("Revenue Centers:")], QStringLiteral("1,3"));
  EXPECT_TRUE(designerTexts.contains(QStringLiteral("1,4"))) << designerTexts.join(u'|').toStdString();
}

TEST(WiredReports, TheRevenueCentreSummaryShowsOnlyTheUsersCentres) {
  rt::ChainFolder chain(SmallChain(), /*withTemplates=*/true);
  const rt::Ledger ledger(chain.chain);
  WiredConsole c(chain.folder, QDate(2017, 1, 11));
  store::PrepareDataStore(c.runtime().dm(), chain.folder);
  PlantOrdinaryUser(fs::path(chain.chain) / "KQDB");
  c.WillLogin(QStringLiteral("3"), QStringLiteral("pw"));
  ASSERT_TRUE(c.Start());
  ASSERT_EQ(c.runtime().state().ViCurrentUserID, 3);

  // (branch, centre) -> checks and sales, as the preview's dataset holds them.
  std::map<std::pair<int, int>, std::pair<int, double>> shown;
  int previews = 0;
  reports::TdmReport& summary = c.runtime().Module(kRevCentSummary);
  c.otherDialog = [&](QDialog& d) -> int {
    if (dynamic_cast<reporting::PreviewWindow*>(&d)) {
      ++previews;
      data::MemDataset& sub = summary.tblSubData;
      for (int row = 0; row < sub.RecordCount(); ++row)
        shown[{rt::Cell(sub, row, "BranchID").toInt(), rt::Cell(sub, row, "RCNo").toInt()}] = {
            rt::Cell(sub, row, "Qty").toInt(), rt::Cell(sub, row, "Sales").toDouble()};
    }
    return QDialog::Rejected;
  };
  Print(c, QStringLiteral("Revenue Centers"), /*design=*/false);
  ASSERT_EQ(previews, 1);

  // The ledger restricted to branches 1 and 4 and revenue centres 1 and 3.
  std::map<std::pair<int, int>, std::pair<int, double>> wanted;
  for (const auto& [est, centres] : rt::ExpectedRevCentres(ledger, chain.chain, {kFrom, kTo}))
    for (int rc : {1, 3})
      if ((est == 1 || est == 4) && rc <= static_cast<int>(centres.size()))
        wanted[{est, rc}] = {centres[rc - 1].qty, centres[rc - 1].sales / 100.0};
  ASSERT_EQ(wanted.size(), 4u);
  ASSERT_EQ(shown.size(), wanted.size());
  for (const auto& [key, figures] : wanted) {
    SCOPED_TRACE("branch " + std::to_string(key.first) + " centre " + std::to_string(key.second));
    ASSERT_TRUE(shown.count(key));
    EXPECT_GT(figures.first, 0);
    EXPECT_EQ(shown[key].first, figures.first);
    EXPECT_NEAR(shown[key].second, figures.second, 0.005);
  }
  EXPECT_EQ(CriteriaOf(summary.tblReportFilters)[QStringLiteral("Revenue Centers:")], QStringLiteral("1,3"));
}

}  // namespace
}  // namespace orv::console::testing
