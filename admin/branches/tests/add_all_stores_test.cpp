// "&Add All Stores": new, changed, moved, unreadable, oversized and repeated headquarters rows.
#include <QPushButton>
#include <algorithm>

#include "admin/branches/tests/branch_settings_fixture.h"

namespace orv::admin::testing {
namespace {

// The three ends a headquarters row can meet. Added and Updated rows must not be named in the
// report, and only Added ones grow the expected file by a row with reference 0. Skipped rows must
// be named together with their reason.
enum class Outcome { Added, Updated, Skipped };

// One headquarters row and what the copy must do with it. The row's place in `cases` is its record
// number in ESTBCNFG.DBF (index + 1), and the report names it by that number.
struct CopyCase {
  HqRow hq;
  Outcome outcome;
  std::string reason;  // Skipped: part of the reason the report gives
};

TEST_F(BranchSettings, AddAllStoresCopiesWhatItCanAndNamesEachRowItSkips) {
  // 35 characters fit ESTBCNFG.DBF's 40-wide EST_NAME but not the 30 the stores' table keeps, so
  // this row is refused rather than cut short.
  const std::string longName(35, 'L');
  // The order matters. EST_NO 3 sits at records 3 and 6, so both rows are skipped. Store 4's
  // existing row has an empty reference, so it is skipped. Store 5 now comes with company 2, so it
  // gets a second row instead of an update.
  const std::vector<CopyCase> cases = {
      {{1, 1, "Harbour", "D:\\pos\\harbour"}, Outcome::Updated, ""},
      {{2, 1, "Market", "pos\\market"}, Outcome::Added, ""},
      {{3, 2, "Station", "pos\\station"}, Outcome::Skipped, "EST_NO 3 appears 2 times in ESTBCNFG.DBF (records 3, 6)"},
      {{12345, 1, "Too Big", "pos\\big"}, Outcome::Skipped, "Store No must be a whole number from 0 to 9999; 12345 is not"},
      {{9, 1, "Damaged", "pos\\damaged", "1x"}, Outcome::Skipped, "the row cannot be read: field EST_NO holds a malformed number"},
      {{3, 1, "Station Two", "pos\\station2"}, Outcome::Skipped, "EST_NO 3 appears 2 times"},
      {{6, 1, longName, "pos\\long"}, Outcome::Skipped, "has 35 characters; ESTBCONFIG.DBF keeps 30"},
      {{4, 1, "Keeper", "pos\\keeper"}, Outcome::Skipped, "Delivery Charge Ref No Cannot be Empty "},
      {{5, 2, "Moved", "pos\\moved"}, Outcome::Added, ""},
      {{7, 2, "Last", "pos\\last"}, Outcome::Added, ""},
  };
  std::vector<HqRow> hq;
  for (const CopyCase& c : cases) hq.push_back(c.hq);
  // The rows are written in case order, so record i+1 is cases[i].
  WriteHeadquarters(hq);
  // Rows an earlier copy left: store 1 under an old name with its reference typed, store 4
  // whose reference was never typed, store 5 before it moved to company 2.
  const std::vector<StoreRow> before = {{1, 1, "Old Harbour", "old\\harbour", 55}, {4, 1, "Keeper", "pos\\keeper", -1},
                                        {5, 1, "Moved", "pos\\moved", 77}};
  // These rows are planted before the window opens, so the first load already shows them.
  for (const StoreRow& r : before) PlantStore(r);

  auto w = OpenWindow();
  w->LoadStoreButton->click();

  // Store 1 takes the new name and folder but keeps its typed reference 55. Store 4 is untouched.
  // Store 5's company 1 row stays beside the one the copy adds.
  std::vector<StoreRow> expected = before;
  expected[0] = {1, 1, "Harbour", "D:\\pos\\harbour", 55};
  // Every skipped row and the totals come in a single warning.
  ASSERT_EQ(prompts.warnings.size(), 1);
  const QString report = prompts.warnings[0];
  for (size_t i = 0; i < cases.size(); ++i) {
    const CopyCase& c = cases[i];
    // A name plus its record number, e.g. "Harbour" (record 1): , finds the row's line in the
    // report.
    const QString named = QStringLiteral("\"%1\" (record %2): ").arg(QString::fromStdString(c.hq.name)).arg(i + 1);
    SCOPED_TRACE("record " + std::to_string(i + 1) + " " + c.hq.name);
    if (c.outcome == Outcome::Skipped) {
      const qsizetype at = report.indexOf(named);
      ASSERT_GE(at, 0) << report.toStdString();
      // section(...) cuts from the name to the next newline, so the reason must be on the named
      // row's own line.
      EXPECT_TRUE(report.mid(at).section(QLatin1Char('\n'), 0, 0).contains(QString::fromStdString(c.reason)))
          << report.toStdString();
    } else {
      EXPECT_FALSE(report.contains(named)) << report.toStdString();
    }
    // Added rows are appended in case order: Market (2), Moved (5, company 2) and Last (7), each
    // with reference 0.
    if (c.outcome == Outcome::Added) expected.push_back({c.hq.estNo, c.hq.cenNo, c.hq.name, c.hq.dir, 0});
  }
  // Three rows were added (Market, Moved, Last) and one updated (Harbour); the other six were
  // skipped.
  EXPECT_TRUE(report.contains(QStringLiteral("3 store(s) added, 1 updated."))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("Store 5 \"Moved\" is now under company 2"))) << report.toStdString();
  EXPECT_EQ(StoredRows(), expected);

  // The grid shows what the file holds, and the window is ready again.
  const std::vector<QStringList> shown = Shown(*w, {QStringLiteral("EST_NO"), QStringLiteral("EST_NAME"), QStringLiteral("DREF_NO")});
  // The grid orders rows by company group, North (1) then South (2). Here that matches file order,
  // {1,4,5,2} then {5,7}, so shown[i] pairs with expected[i].
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i][0], QString::number(expected[i].estNo));
    EXPECT_EQ(shown[i][1], QString::fromStdString(expected[i].name));
    // An empty reference (dref -1) shows as an empty cell.
    EXPECT_EQ(shown[i][2], expected[i].dref < 0 ? QString() : QString::number(expected[i].dref));
  }
  EXPECT_EQ(w->VenuOperationType(), TfrmESTBCONFIGDef::TOperationType::otIdle);
  EXPECT_TRUE(w->LoadStoreButton->isEnabled());
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();

  // A second copy changes nothing and adds nothing; the same rows are reported again.
  w->LoadStoreButton->click();
  // The rows added the first time are now found, so the file is unchanged.
  EXPECT_EQ(StoredRows(), expected);
  ASSERT_EQ(prompts.warnings.size(), 2);
  // Harbour, Market, Moved and Last now match existing rows, so all four count as updated.
  EXPECT_TRUE(prompts.warnings[1].contains(QStringLiteral("0 store(s) added, 4 updated."))) << prompts.warnings[1].toStdString();
}

TEST_F(BranchSettings, AddAllStoresOnACleanListReportsNothingAndBringsBackADeletedRowWithRefZero) {
  WriteHeadquarters({{1, 1, "Harbour", "pos\\harbour"}, {2, 2, "Market", "pos\\market"}});
  // Store 2 already exists with reference 31. The copy keeps 31 and appends store 1 with 0.
  PlantStore({2, 2, "Market", "pos\\market", 31});
  auto w = OpenWindow();
  w->LoadStoreButton->click();
  // Nothing is skipped or moved, so no warning is shown even though store 1 was added.
  EXPECT_TRUE(prompts.warnings.isEmpty()) << prompts.warnings.join('\n').toStdString();
  EXPECT_EQ(StoredRows(), (std::vector<StoreRow>{{2, 2, "Market", "pos\\market", 31}, {1, 1, "Harbour", "pos\\harbour", 0}}));

  // Delete store 2: asked first, only marked deleted; the next copy brings it back with 0.
  w->ESTBcxGrid->setCurrentIndex(At(*w, RowOf(*w, 2)));
  // The first question is answered no, so the first click deletes nothing; the second is answered
  // yes.
  prompts.confirmAnswers = {false, true};
  w->DeleteStoreButton->click();
  EXPECT_EQ(StoredRows().size(), 2u);
  w->DeleteStoreButton->click();
  EXPECT_EQ(prompts.questions, (QStringList{QStringLiteral("Store will Be Deleted  (Market)."),
                                            QStringLiteral("Store will Be Deleted  (Market).")}));
  int deleted = 0;
  // StoredRows lists live rows only. The deleted count shows store 2 was marked, not removed from
  // the file.
  EXPECT_EQ(StoredRows(&deleted), (std::vector<StoreRow>{{1, 1, "Harbour", "pos\\harbour", 0}}));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(RowOf(*w, 2), -1);
  w->LoadStoreButton->click();
  // The copy adds store 2 again as a new row at the end, with reference 0 rather than the old 31.
  EXPECT_EQ(StoredRows(), (std::vector<StoreRow>{{1, 1, "Harbour", "pos\\harbour", 0}, {2, 2, "Market", "pos\\market", 0}}));
}

TEST_F(BranchSettings, AHeadquartersListWithoutAFieldReadStopsTheCopyWithItsName) {
  // This headquarters table has no EST_DIR field.
  xb::Table::Create(Hq("ESTBCNFG.DBF"), {{"EST_NO", xb::FieldType::Numeric, 4}, {"CEN_NO", xb::FieldType::Numeric, 4},
                                         {"EST_NAME", xb::FieldType::Character, 30}});
  PlantRow(Hq("ESTBCNFG.DBF"), {{"EST_NO", 1}, {"CEN_NO", 1}, {"EST_NAME", QStringLiteral("Harbour")}});
  // The companies exist, so the missing field is the only cause of the failure.
  WriteCompanies();
  auto w = OpenWindow();
  w->LoadStoreButton->click();
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_EQ(prompts.errors[0], QStringLiteral("ESTBCNFG.DBF has no field EST_DIR; the stores cannot be copied"));
  // The copy stops before writing any row.
  EXPECT_TRUE(StoredRows().empty());
  EXPECT_TRUE(w->LoadStoreButton->isEnabled());
  // With no store rows in the grid, "&Delete Store" stays off.
  EXPECT_FALSE(w->DeleteStoreButton->isEnabled());
}

}  // namespace
}  // namespace orv::admin::testing
