#pragma once
// What the filter-window tests share: a generated chain with the console's own tables, the
// program runtime with recorded windows (or the console's own), prompts that answer in place
// of the user, and the chain's companies and branches as its ledger lists them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "reports/tests/report_harness.h"
#include "reports/ui/pick_list_dialog.h"
#include "reports/ui/report_filter_window.h"
#include "store/data_store.h"
#include "store/tests/store_fixture.h"
#include "testsupport/fake_prompts.h"

namespace orv::reports::test {

// Records like the harness's windows and lets a test act while the preview is up.
class HookedWindows : public RecordingWindows {
 public:
  void ShowPreview(reporting::Report& report, const QString& caption, const QStringList& runWarnings) override {
    RecordingWindows::ShowPreview(report, caption, runWarnings);
    if (auto act = std::exchange(duringPreview, nullptr)) act();
  }
  std::function<void()> duringPreview;
};

struct LedgerBranch {
  int estNo, cenNo;
  QString name, estDir;
};

// The live branch rows of ESTBCNFG.DBF in record order, from the ledger.
inline std::vector<LedgerBranch> LedgerBranches(const std::filesystem::path& chain) {
  std::vector<LedgerBranch> out;
  for (const LedgerRows::Row& r : LedgerRows(chain, "branches").rows)
    out.push_back({Int(r, "EST_NO"), Int(r, "CEN_NO"), QString::fromStdString(r.at("EST_NAME")),
                   QString::fromStdString(r.at("EST_DIR"))});
  return out;
}

// The filter windows over a runtime whose report windows `makeWindows` makes, handed the
// fixture's prompts.
class FilterWindowFixture : public ::testing::Test {
 protected:
  using WindowsMaker = std::function<std::unique_ptr<ReportWindows>(framework::UserPrompts& prompts)>;

  explicit FilterWindowFixture(const WindowsMaker& makeWindows)
      : chain_(orv::chain::ChainOptions{}, true),
        runtime(chain_.folder, Options(makeWindows(prompts))),
        env{runtime, prompts, [this] { return today; }, chain_.folder} {
    store::PrepareDataStore(runtime.dm(), chain_.folder);
  }

  static RuntimeOptions Options(std::unique_ptr<ReportWindows> windows) {
    RuntimeOptions o;
    o.windows = std::move(windows);
    o.progress = std::make_unique<HeadlessProgress>();
    o.settings = store::Settings{};
    return o;
  }

  // The user logged in: `level` with these rights (the administrator has every right).
  void LogIn(int level, store::AccessList companies = store::AccessList::All(),
             store::AccessList branches = store::AccessList::All(),
             store::AccessList revCenters = store::AccessList::All()) {
    store::Common& s = runtime.state();
    s.ViCurrentUserLevel = level;
    s.UserCompanies = std::move(companies);
    s.UserBranches = std::move(branches);
    s.UserRevCenters = std::move(revCenters);
  }

  // A filter window of `key`, shown (offscreen) and laid out; deleted with the test.
  TfrmMain* Open(int key) {
    TfrmMain* w = OpenReportFilter(env, key, nullptr);
    owned_.emplace_back(w);
    w->show();
    QApplication::processEvents();
    return w;
  }

  // Replaces the text of `edit` by typing, as a user would (a read-only edit takes nothing).
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);  // leaving the edit finishes the typing
  }

  static void Tick(QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    node->setCheckState(0, Qt::Checked);
  }

  // The rows of tblFilters in order.
  std::vector<CriterionRow> CriteriaInTable() {
    std::vector<CriterionRow> out;
    data::MemDataset& t = runtime.dm().tblFilters;
    for (int row = 0; row < t.RecordCount(); ++row)
      out.push_back({t.ValueAt(row, t.FieldByName(QStringLiteral("FilterName")).index()).toString(),
                     t.ValueAt(row, t.FieldByName(QStringLiteral("Filter")).index()).toString()});
    return out;
  }

  // Plays the user in the next pick lists: keeps the items offered (pickTexts, pickNumbers),
  // ticks those at `positions` and presses OK; Cancel when `positions` is nullopt.
  void AnswerPickList(std::optional<std::vector<int>> positions) {
    prompts.onModal = [this, positions](QDialog& dialog) -> int {
      auto* grid = dynamic_cast<TfrmGrid*>(&dialog);
      if (!grid) {
        ADD_FAILURE() << "an unexpected modal window: " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
      }
      pickTexts.clear();
      pickNumbers.clear();
      for (int i = 0; i < grid->AGrid->count(); ++i) {
        pickTexts << grid->AGrid->item(i)->text();
        pickNumbers.push_back(grid->AGrid->item(i)->data(Qt::UserRole).toLongLong());
        EXPECT_EQ(grid->AGrid->item(i)->checkState(), Qt::Unchecked) << "item " << i << " ticked when offered";
      }
      if (!positions) {
        grid->reject();
      } else {
        for (int i : *positions) grid->AGrid->item(i)->setCheckState(Qt::Checked);
        grid->accept();
      }
      return grid->result();
    };
  }

  std::filesystem::path Kq(const char* file) const { return chain_.chain / "KQDB" / file; }

  // FiltersDetail.DBF as python3-dbfread reads it: the live rows of saved filter `id` in
  // record order, and the number of rows marked deleted in the whole file.
  std::pair<std::vector<CriterionRow>, int> DetailRowsOnDisk(int id) {
    const QJsonObject file = store::testing::DbfReadPeer({Kq("FiltersDetail.DBF")})[QStringLiteral("FiltersDetail.DBF")].toObject();
    std::vector<CriterionRow> rows;
    for (const QJsonValue& r : file[QStringLiteral("records")].toArray()) {
      const QJsonObject o = r.toObject();
      if (o[QStringLiteral("ID")].toInt() != id) continue;
      rows.push_back({o[QStringLiteral("FILTERNAME")].toString(), o[QStringLiteral("FILTERVALU")].toString()});
    }
    return {rows, file[QStringLiteral("deleted")].toInt()};
  }

  // FilterMaster.DBF's live rows as python3-dbfread reads them.
  QJsonArray MasterRowsOnDisk() {
    return store::testing::DbfReadPeer({Kq("FilterMaster.DBF")})[QStringLiteral("FilterMaster.DBF")]
        .toObject()[QStringLiteral("records")]
        .toArray();
  }

  ChainFolder chain_;
  testsupport::FakePrompts prompts;  // before the runtime, whose windows ask through it
  ProgramRuntime runtime;
  QStringList pickTexts;             // the items of the last pick list, in list order
  std::vector<int64_t> pickNumbers;  // and the numbers they carry
  QDate today{2017, 1, 11};  // a Wednesday inside the default chain's period
  FilterWindowEnv env;

 private:
  std::vector<QPointer<TfrmMain>> owned_;

 public:
  ~FilterWindowFixture() override {
    for (const QPointer<TfrmMain>& w : owned_) delete w.data();
  }
};

// The filter windows with windows that record what a run shows.
class FilterWindowTest : public FilterWindowFixture {
 protected:
  FilterWindowTest()
      : FilterWindowFixture([](framework::UserPrompts&) { return std::make_unique<HookedWindows>(); }),
        windows(static_cast<HookedWindows&>(runtime.windows())) {}

  HookedWindows& windows;
};

}  // namespace orv::reports::test
