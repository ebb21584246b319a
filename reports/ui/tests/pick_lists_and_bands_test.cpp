/*
 * Checks the pick-list dialog and the sales-value band editor against what python3-dbfread reads
 * from the generated chain's DBF files. PeerPickList and BandsOnDisk run short Python scripts
 * through RunPythonCode, so the expected lists come from a separate reader of the same files.
 * BranchFoldersOnDisk maps each branch number to its folder from the ledger, which tells the peer
 * which branch's table the window should have read. The fixture's AnswerPickList plays the user in
 * each modal pick list and keeps what was offered in pickTexts and pickNumbers, which the tests
 * compare with the peer's lines.
 */
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "framework/user_prompts.h"
#include "reports/ui/companies_tree.h"
#include "reports/ui/pick_list_dialog.h"
#include "reports/ui/sales_values_window.h"
#include "reports/ui/tests/filter_window_fixture.h"

namespace orv::reports::test {
namespace {

// What python3-dbfread lists for a pick list: the rows of `table` in `folder` (found in any
// case) in record order, as "%-25s  %d" lines; blank names left out when `nonBlank`; only the
// numbers in `allowed` when it is not empty.
QStringList PeerPickList(const std::filesystem::path& folder, const char* table, const char* text,
                         const char* number, bool nonBlank, const QString& allowed = {}) {
  // The script takes six arguments in a fixed order and matches the table file name without regard
  // to case, so PAGES.DBF and pages.dbf are found alike. strip() and the "%-25s  %d" format follow
  // PickItemText's layout: "Soups" with 2 becomes "Soups" padded to 25 characters, then two
  // blanks, then 2.
  static const char* script = R"(
import os, sys, dbfread
folder, table, textf, numf, nonblank, allowed = sys.argv[1:7]
name = next(f for f in os.listdir(folder) if f.lower() == table.lower())
allowed = set(int(x) for x in allowed.split(',')) if allowed else None
for r in dbfread.DBF(os.path.join(folder, name), encoding='cp1252'):
    t = (r[textf] or '').strip()
    if nonblank == '1' and not t:
        continue
    n = int(r[numf])
    if allowed is not None and n not in allowed:
        continue
    print('%-25s  %d' % (t, n))
)";
  // The allowed numbers travel as one comma-joined argument; an empty string becomes None in the
  // script, so no number is filtered out.
  const testsupport::ProcessResult py = testsupport::RunPythonCode(
      std::string(script),
      std::vector<std::string>{folder.string(), table, text, number, nonBlank ? "1" : "0", allowed.toStdString()});
  // A failing peer throws instead of giving an empty list, so a failed read can never match an
  // empty pick list.
  if (!py.ok()) throw std::runtime_error("python3-dbfread failed: " + py.err);
  QStringList out;
  for (const std::string& line : py.Lines()) out << QString::fromStdString(line);
  return out;
}

// The number at the end of a pick-list line.
QString NumberOf(const QString& line) { return line.section(u' ', -1); }

// The branch folders on disk, by EST_NO, from the ledger.
std::map<int, std::filesystem::path> BranchFoldersOnDisk(const std::filesystem::path& chain) {
  // Only rows whose state is "data" get a folder, so folders.at() throws for a branch with any
  // other state.
  const Csv csv(chain / "ledger" / "folders.csv");
  std::map<int, std::filesystem::path> out;
  for (const auto& r : csv.rows())
    if (r[csv.Col("state")] == "data") out[std::stoi(r[csv.Col("est_no")])] = chain / r[csv.Col("folder")];
  return out;
}

// The cases trace the layout: blanks around the name are trimmed ("  Soups " becomes "Soups"), a
// name over 25 characters is kept whole, and an empty name still gives 25 blanks before the
// two-blank gap.
TEST(PickItemText, NamePaddedToTwentyFiveThenTwoBlanksThenTheNumber) {
  struct Case {
    QString name;
    int64_t number;
    QString text;
  } cases[] = {
      {QStringLiteral("Desserts"), 12, QStringLiteral("Desserts                   12")},
      {QStringLiteral("  Soups "), 3, QStringLiteral("Soups                      3")},
      {QStringLiteral("A name longer than twenty-five"), 7, QStringLiteral("A name longer than twenty-five  7")},
      {QString(), 0, QString(25, u' ') + QStringLiteral("  0")},
  };
  for (const Case& c : cases) EXPECT_EQ(PickItemText(c.name, c.number), c.text) << c.name.toStdString();
}

// Ticking positions 2 and then 0 still gives "2,11", the numbers in list order. OK with nothing
// ticked gives an empty string and Cancel gives nullopt, so a caller can tell "empty the edit"
// from "leave it".
TEST(PickListDialog, OkGivesTheTickedNumbersInListOrderAndCancelGivesNothing) {
  TfrmGrid grid;
  framework::DialogPrompts prompts;
  const std::vector<PickItem> items = {{PickItemText(QStringLiteral("Soups"), 2), 2},
                                       {PickItemText(QStringLiteral("Mains"), 5), 5},
                                       {PickItemText(QStringLiteral("Desserts"), 11), 11}};
  struct Case {
    std::vector<int> tick;
    QDialogButtonBox::StandardButton button;
    std::optional<QString> result;
  } cases[] = {
      {{2, 0}, QDialogButtonBox::Ok, QStringLiteral("2,11")},
      {{}, QDialogButtonBox::Ok, QString()},
      {{1}, QDialogButtonBox::Cancel, std::nullopt},
  };
  for (const Case& c : cases) {
    // Ask runs the dialog modally, so the ticking and the button press are queued on a zero-delay
    // timer that fires inside the dialog's own event loop.
    QTimer::singleShot(0, &grid, [&] {
      EXPECT_EQ(grid.AGrid->count(), 3);  // refilled, nothing left ticked from before
      for (int i = 0; i < grid.AGrid->count(); ++i) EXPECT_EQ(grid.AGrid->item(i)->checkState(), Qt::Unchecked);
      for (int i : c.tick) grid.AGrid->item(i)->setCheckState(Qt::Checked);
      grid.RzDialogButtons1->button(c.button)->click();
    });
    // One dialog object serves all three cases, so the title check and the refill check inside the
    // timer both hold for a reused dialog.
    EXPECT_EQ(grid.Ask(prompts, QStringLiteral("Select Menu Groups"), items, nullptr), c.result);
    EXPECT_EQ(grid.windowTitle(), QStringLiteral("Select Menu Groups"));
  }
}

TEST_F(FilterWindowTest, EachPickListReadsTheFirstTickedBranchsTable) {
  const auto folders = BranchFoldersOnDisk(chain_.chain);
  const std::vector<LedgerBranch> branches = LedgerBranches(chain_.chain);
  LogIn(3, store::AccessList::All(), store::AccessList::All(), store::AccessList::Only({1, 2}));
  TfrmMain* w = Open(0x8000);
  // Tick two branches of different companies; the first in the tree's order is the source.
  Tick(BranchNode(w->CompainesRzCheckTree, branches[3].estNo));
  Tick(BranchNode(w->CompainesRzCheckTree, branches[2].estNo));
  // Branch 3 is ticked before branch 2, but Values() follows the tree's order, so the source is
  // whichever of the two the tree lists first. The revenue-centre rights of 1 and 2 given at login
  // match the peer's allowed "1,2".
  const int64_t source = w->Values().branches.front();

  struct Case {
    void (TfrmMain::*button)();
    QLineEdit* TfrmMain::*edit;
    const char *caption, *table, *text, *number;
    bool nonBlank;
    QString allowed;
  } cases[] = {
      {&TfrmMain::editMenuGroupsButtonClick, &TfrmMain::editMenuGroups, "Select Menu Groups", "PAGES.DBF", "PAGE_NAME",
       "PAGE_NUM", true, {}},
      {&TfrmMain::editMenuItemsButtonClick, &TfrmMain::editMenuItems, "Select Menu Items", "MENU.DBF", "DESCRIPT", "REF_NO",
       true, {}},
      {&TfrmMain::editRCButtonClick, &TfrmMain::editRC, "Select Revenue Centers", "REVCENT.DBF", "RC_NAME", "REV_CENTER",
       false, QStringLiteral("1,2")},
      {&TfrmMain::EditCouponButtonClick, &TfrmMain::EditCoupon, "Select Coupon", "COUPONS.DBF", "COU_NAME", "COU_REF",
       false, {}},
      {&TfrmMain::EditDiscountButtonClick, &TfrmMain::EditDiscount, "Select Discount", "DISCOUNT.DBF", "DISC_NAME",
       "DISC_NO", false, {}},
  };
  for (const Case& c : cases) {
    QLineEdit* edit = w->*c.edit;
    edit->setText(QStringLiteral("99"));
    AnswerPickList(std::nullopt);  // Cancel leaves the edit
    (w->*c.button)();
    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
    EXPECT_EQ(prompts.modalTitles.back(), QLatin1String(c.caption));
    // The peer reads the same table from the source branch's folder, and the offered items must
    // match its lines one for one.
    const QStringList expected = PeerPickList(folders.at(static_cast<int>(source)), c.table, c.text, c.number,
                                              c.nonBlank, c.allowed);
    ASSERT_FALSE(expected.isEmpty()) << c.table;
    EXPECT_EQ(pickTexts, expected) << c.table;
    EXPECT_EQ(edit->text(), QStringLiteral("99"));
    // OK replaces it with the ticked items' numbers in list order, whatever order they were ticked in.
    const int last = static_cast<int>(expected.size()) - 1;
    AnswerPickList(std::vector<int>{last, 0});
    (w->*c.button)();
    // When only one item is offered, last is 0 and the same position is ticked twice, so a single
    // number is expected.
    EXPECT_EQ(edit->text(), last == 0 ? NumberOf(expected[0]) : NumberOf(expected[0]) + u',' + NumberOf(expected[last]))
        << c.table;
    AnswerPickList(std::vector<int>{});  // OK with nothing ticked empties it
    (w->*c.button)();
    EXPECT_EQ(edit->text(), QString());
  }

  // With nothing ticked the first branch of ESTBCNFG.DBF is read; the picked groups go into the
  // criteria.
  TfrmMain* fresh = Open(0x8000);
  // With nothing ticked, the first row of ESTBCNFG.DBF is branches.front(). At least four groups
  // are needed so that positions 1 and 3 exist.
  const QStringList groups = PeerPickList(folders.at(branches.front().estNo), "PAGES.DBF", "PAGE_NAME", "PAGE_NUM", true);
  ASSERT_GE(groups.size(), 4);
  AnswerPickList(std::vector<int>{1, 3});
  fresh->editMenuGroupsButtonClick();
  EXPECT_EQ(pickTexts, groups);
  const QString picked = NumberOf(groups[1]) + u',' + NumberOf(groups[3]);
  // The picked numbers, joined in list order, must appear as the value of the Menu Groups
  // criterion row.
  const auto rows = PrintRows(0x8000, fresh->Values(), runtime.state());
  EXPECT_NE(std::find(rows.begin(), rows.end(), CriterionRow{QStringLiteral("Menu Groups"), picked}), rows.end())
      << picked.toStdString();
}

// PAGES.DBF is removed, in any case, from the first branch folder in EST_NO order. The expected
// result is one error naming PAGES under the program's title, no modal window, the edit still "7",
// and tblZR and tblESTBCNFG left closed.
TEST_F(FilterWindowTest, APickFromAMissingTableShowsTheCauseAndLeavesTheEdit) {
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(0x8000);
  const auto folders = BranchFoldersOnDisk(chain_.chain);
  const std::filesystem::path pages = folders.begin()->second;
  for (const auto& entry : std::filesystem::directory_iterator(pages))
    if (QString::fromStdString(entry.path().filename().string()).compare(QStringLiteral("PAGES.DBF"), Qt::CaseInsensitive) == 0)
      std::filesystem::remove(entry.path());
  w->editMenuGroups->setText(QStringLiteral("7"));
  AnswerPickList(std::vector<int>{0});
  w->editMenuGroupsButtonClick();
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_NE(prompts.errors[0].indexOf(QStringLiteral("PAGES"), 0, Qt::CaseInsensitive), -1) << prompts.errors[0].toStdString();
  EXPECT_EQ(prompts.errorTitles[0], QStringLiteral("Orvenstar Reports"));
  EXPECT_TRUE(prompts.modalTitles.empty());
  EXPECT_EQ(w->editMenuGroups->text(), QStringLiteral("7"));
  EXPECT_FALSE(runtime.dm().tblZR.active());
  EXPECT_FALSE(runtime.dm().tblESTBCNFG.active());
}

// The bands as python3-dbfread reads them: (ID, VAL) of the live rows in record order.
std::vector<std::pair<int, int64_t>> BandsOnDisk(const std::filesystem::path& folder) {
  // No encoding is given because only the numeric ID and VAL are printed; int() makes each line
  // two plain integers for the istringstream.
  const testsupport::ProcessResult py = testsupport::RunPythonCode(
      std::string(R"(
import os, sys, dbfread
name = next(f for f in os.listdir(sys.argv[1]) if f.lower() == 'svals.dbf')
for r in dbfread.DBF(os.path.join(sys.argv[1], name)):
    print(int(r['ID']), int(r['VAL']))
)"),
      std::vector<std::string>{folder.string()});
  if (!py.ok()) throw std::runtime_error("python3-dbfread failed: " + py.err);
  std::vector<std::pair<int, int64_t>> out;
  for (const std::string& line : py.Lines()) {
    std::istringstream in(line);
    int id = 0;
    int64_t val = 0;
    in >> id >> val;
    out.emplace_back(id, val);
  }
  return out;
}

// Qt's default delegate may open a spin box, a double spin box or a line edit, so each is tried in
// turn. findChild finds an editor only while one is open, so this must follow edit().
void TypeIntoOpenEditor(QWidget* grid, int value) {
  if (auto* spin = grid->findChild<QSpinBox*>()) return spin->setValue(value);
  if (auto* dspin = grid->findChild<QDoubleSpinBox*>()) return dspin->setValue(value);
  auto* line = grid->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr) << "no cell editor open";
  line->setText(QString::number(value));
}

// SVALS.DBF is removed in any case, so opening the editor has to create and seed it. Ten bands are
// expected, with IDs 1 to 10 and VAL ten times the ID (ID 3 holds 30).
TEST_F(FilterWindowTest, TheBandEditorCreatesTenBandsOnceAndKeepsWhatIsTyped) {
  for (const auto& entry : std::filesystem::directory_iterator(chain_.chain))
    if (QString::fromStdString(entry.path().filename().string()).compare(QStringLiteral("SVALS.DBF"), Qt::CaseInsensitive) == 0)
      std::filesystem::remove(entry.path());
  LogIn(kAdministratorLevel);
  TfrmMain* w = Open(256);
  // Clicking RzButton1 on the key-256 window gives the band editor, and processEvents lets its
  // showEvent open the table and build the model before the checks.
  w->RzButton1->click();
  TfrmSalesVals* bands = w->salesValuesWindow();
  ASSERT_NE(bands, nullptr);
  QApplication::processEvents();
  ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
  EXPECT_TRUE(std::filesystem::exists(chain_.chain / "SVals.dbf"));
  std::vector<std::pair<int, int64_t>> expected;
  for (int i = 1; i <= 10; ++i) expected.emplace_back(i, i * 10);
  EXPECT_EQ(BandsOnDisk(chain_.chain), expected);
  // VAL alone is shown.
  int valColumn = -1, shown = 0;
  // Exactly one column may stay visible, and its header must read VAL in any case, just as
  // showEvent compares the field name without regard to case.
  for (int c = 0; c < bands->RzDBGrid1->model()->columnCount(); ++c) {
    if (bands->RzDBGrid1->isColumnHidden(c)) continue;
    ++shown;
    valColumn = c;
  }
  ASSERT_EQ(shown, 1);
  EXPECT_EQ(bands->RzDBGrid1->model()->headerData(valColumn, Qt::Horizontal).toString().toUpper(), QStringLiteral("VAL"));

  // A value still being typed when the editor closes is kept.
  const QModelIndex second = bands->RzDBGrid1->model()->index(1, valColumn);
  // The test puts 250 into the open editor but never commits it. Only closeEvent's CommitEditing
  // and Post can carry it to disk, so the row with ID 2 must read 250 afterwards, and the table
  // must be closed.
  bands->RzDBGrid1->setCurrentIndex(second);
  bands->RzDBGrid1->edit(second);
  TypeIntoOpenEditor(bands->RzDBGrid1, 250);
  bands->close();
  ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
  expected[1].second = 250;
  EXPECT_EQ(BandsOnDisk(chain_.chain), expected);
  EXPECT_FALSE(runtime.dm().tblSVals.active());

  // Opened again, the rows stay as they are, also when fewer than ten remain.
  for (int id = 4; id <= 10; ++id) store::testing::MarkDeletedById(chain_.chain / "SVals.dbf", id);
  w->RzButton1->click();
  QApplication::processEvents();
  bands->close();
  expected.resize(3);
  EXPECT_EQ(BandsOnDisk(chain_.chain), expected);
}

}  // namespace
}  // namespace orv::reports::test
