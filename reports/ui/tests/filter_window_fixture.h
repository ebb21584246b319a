#pragma once
// What the filter-window tests share: a generated chain with the console's own tables, the
// program runtime with recorded windows, prompts that answer in place of the user, and the
// chain's companies and branches as its ledger lists them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "reports/tests/report_harness.h"
#include "reports/ui/filter_prompts.h"
#include "reports/ui/report_filter_window.h"
#include "store/data_store.h"
#include "store/tests/store_fixture.h"

namespace orv::reports::test {

// Records like the harness's windows and lets a test act while the preview is up.
class HookedWindows : public RecordingWindows {
 public:
  void ShowPreview(reporting::Report& report, const QString& caption) override {
    RecordingWindows::ShowPreview(report, caption);
    if (auto act = std::exchange(duringPreview, nullptr)) act();
  }
  std::function<void()> duringPreview;
};

// Answers as the test tells it and records what the window asked and said.
class ScriptedPrompts : public FilterPrompts {
 public:
  bool Confirm(QWidget*, const QString& text) override {
    confirms.push_back(text);
    return confirmAnswer;
  }
  void ShowError(QWidget*, const QString& text) override { errors.push_back(text); }
  void ShowInfo(QWidget*, const QString& text) override { infos.push_back(text); }
  std::optional<QString> PickFromList(QWidget*, const QString& caption, const std::vector<PickItem>& items) override {
    pickCaptions.push_back(caption);
    pickItems = items;
    return pickAnswer;
  }

  bool confirmAnswer = true;
  std::optional<QString> pickAnswer;
  std::vector<QString> confirms, errors, infos, pickCaptions;
  std::vector<PickItem> pickItems;
};

struct LedgerBranch {
  int estNo, cenNo;
  QString name, estDir;
};

// The live branch rows of ESTBCNFG.DBF in record order, from the ledger.
inline std::vector<LedgerBranch> LedgerBranches(const std::filesystem::path& chain) {
  const Csv csv(chain / "ledger" / "branches.csv");
  std::vector<LedgerBranch> out;
  for (const auto& r : csv.rows()) {
    if (r[csv.Col("deleted")] == "1") continue;
    out.push_back({std::stoi(r[csv.Col("EST_NO")]), std::stoi(r[csv.Col("CEN_NO")]),
                   QString::fromStdString(r[csv.Col("EST_NAME")]), QString::fromStdString(r[csv.Col("EST_DIR")])});
  }
  return out;
}

class FilterWindowTest : public ::testing::Test {
 protected:
  FilterWindowTest()
      : chain_(orv::chain::ChainOptions{}, true),
        runtime(chain_.folder, Options()),
        windows(static_cast<HookedWindows&>(runtime.windows())),
        env{runtime, prompts, [this] { return today; }, chain_.folder} {
    store::PrepareDataStore(runtime.dm(), chain_.folder);
  }

  static RuntimeOptions Options() {
    RuntimeOptions o;
    o.windows = std::make_unique<HookedWindows>();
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
  ProgramRuntime runtime;
  HookedWindows& windows;
  ScriptedPrompts prompts;
  QDate today{2017, 1, 11};  // a Wednesday inside the default chain's period
  FilterWindowEnv env;

 private:
  std::vector<QPointer<TfrmMain>> owned_;

 public:
  ~FilterWindowTest() override {
    for (const QPointer<TfrmMain>& w : owned_) delete w.data();
  }
};

}  // namespace orv::reports::test
