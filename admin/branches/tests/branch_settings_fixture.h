#pragma once
// What the branch settings tests share: a prepared working folder with a small headquarters
// branch list, windows over it with the user played by FakePrompts (their grid's models watched
// by QAbstractItemModelTester), grid rows found as the grid groups them, cells typed as a user
// types them, and python3-dbfread reading back ESTBCONFIG.DBF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest/QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/branches/estbconfig_window.h"
#include "data/dataset_model.h"
#include "data/grouped_rows_model.h"
#include "store/tests/store_fixture.h"
#include "testsupport/fake_prompts.h"
#include "testsupport/model_watch.h"
#include "testsupport/qt_print.h"
#include "xbase/table.h"

namespace orv::admin::testing {

namespace fs = std::filesystem;
using store::testing::PlantRow;

// A row of ESTBCNFG.DBF (EST_NO N5, CEN_NO N4, EST_NAME C40, EST_DIR C40): wider than the
// stores' table, as a headquarters list may be. `rawEstNo`, when set, replaces the EST_NO bytes.
struct HqRow {
  int64_t estNo;
  int64_t cenNo;
  std::string name;
  std::string dir;
  std::string rawEstNo = {};
};

// A row of ESTBCONFIG.DBF as dbfread reads it (cenNo, dref -1: empty).
struct StoreRow {
  int64_t estNo, cenNo;
  std::string name, dir;
  int64_t dref;
  bool operator==(const StoreRow&) const = default;
};

inline void PrintTo(const StoreRow& r, std::ostream* os) {
  *os << "{" << r.estNo << ", " << r.cenNo << ", \"" << r.name << "\", \"" << r.dir << "\", " << r.dref << "}";
}

class BranchSettings : public ::testing::Test {
 protected:
  fs::path Hq(const std::string& file) const { return store.dir.path() / file; }
  fs::path Kq(const std::string& file) const { return store.Kq(file); }

  // Writes ESTBCNFG.DBF and CENTCNFG.DBF (WriteCompanies: 1 "North", 2 "South").
  void WriteHeadquarters(const std::vector<HqRow>& rows) {
    xb::Table::Create(Hq("ESTBCNFG.DBF"), {{"EST_NO", xb::FieldType::Numeric, 5},
                                           {"CEN_NO", xb::FieldType::Numeric, 4},
                                           {"EST_NAME", xb::FieldType::Character, 40},
                                           {"EST_DIR", xb::FieldType::Character, 40}});
    for (const HqRow& r : rows) {
      const uint32_t recno = PlantRow(Hq("ESTBCNFG.DBF"), {{"EST_NO", qlonglong(r.estNo)},
                                                           {"CEN_NO", qlonglong(r.cenNo)},
                                                           {"EST_NAME", QString::fromStdString(r.name)},
                                                           {"EST_DIR", QString::fromStdString(r.dir)}});
      if (!r.rawEstNo.empty()) PlantBytes(Hq("ESTBCNFG.DBF"), recno, "EST_NO", r.rawEstNo);
    }
    WriteCompanies();
  }
  void WriteCompanies() {
    xb::Table::Create(Hq("CENTCNFG.DBF"), {{"CEN_NO", xb::FieldType::Numeric, 4}, {"CEN_NAME", xb::FieldType::Character, 30}});
    PlantRow(Hq("CENTCNFG.DBF"), {{"CEN_NO", 1}, {"CEN_NAME", QStringLiteral("North")}});
    PlantRow(Hq("CENTCNFG.DBF"), {{"CEN_NO", 2}, {"CEN_NAME", QStringLiteral("South")}});
  }

  // Plants a row of ESTBCONFIG.DBF straight through the engine (dref -1: left empty).
  void PlantStore(const StoreRow& r) {
    std::vector<std::pair<std::string, QVariant>> v = {{"EST_NO", qlonglong(r.estNo)},
                                                       {"CEN_NO", qlonglong(r.cenNo)},
                                                       {"EST_NAME", QString::fromStdString(r.name)},
                                                       {"EST_DIR", QString::fromStdString(r.dir)}};
    if (r.dref >= 0) v.push_back({"DREF_NO", qlonglong(r.dref)});
    PlantRow(Kq("ESTBCONFIG.DBF"), v);
  }

  // Starts a case afresh: ESTBCONFIG.DBF holding just `rows`, the store restarted, no messages.
  void StartWith(const std::vector<StoreRow>& rows) {
    fs::remove(Kq("ESTBCONFIG.DBF"));
    store.Restart();
    for (const StoreRow& r : rows) PlantStore(r);
    prompts.errors.clear();
    prompts.questions.clear();
  }

  // Overwrites the bytes of `field` in record `recno` (right-aligned, blank-padded): a damaged row.
  static void PlantBytes(const fs::path& file, uint32_t recno, const char* field, const std::string& text) {
    auto t = xb::Table::Open(file, xb::OpenMode::Shared);
    const xb::FieldDef& f = t->fields()[static_cast<size_t>(t->FieldIndex(field))];
    xb::RecordBuffer rec = t->RecordFor(recno);
    std::string bytes(static_cast<size_t>(f.length), ' ');
    bytes.replace(bytes.size() - text.size(), text.size(), text);
    std::copy(bytes.begin(), bytes.end(), rec.mutable_data() + f.offset);
    t->Write(recno, rec);
  }

  // The live rows of ESTBCONFIG.DBF and its deleted count, read by python3-dbfread.
  std::vector<StoreRow> StoredRows(int* deleted = nullptr) const {
    const QJsonObject t = store::testing::DbfReadPeer({Kq("ESTBCONFIG.DBF")})[QStringLiteral("ESTBCONFIG.DBF")].toObject();
    if (deleted) *deleted = t[QStringLiteral("deleted")].toInt();
    std::vector<StoreRow> rows;
    for (const QJsonValue& v : t[QStringLiteral("records")].toArray()) {
      const QJsonObject o = v.toObject();
      const QJsonValue dref = o[QStringLiteral("DREF_NO")], cen = o[QStringLiteral("CEN_NO")];
      rows.push_back({o[QStringLiteral("EST_NO")].toInteger(), cen.isNull() ? -1 : cen.toInteger(),
                      o[QStringLiteral("EST_NAME")].toString().toStdString(), o[QStringLiteral("EST_DIR")].toString().toStdString(),
                      dref.isNull() ? -1 : dref.toInteger()});
    }
    return rows;
  }

  void TearDown() override { EXPECT_TRUE(models.reports().isEmpty()) << models.reports().join('\n').toStdString(); }

  // A window, its grid's models watched by QAbstractItemModelTester for broken model contracts.
  std::unique_ptr<TfrmESTBCONFIGDef> OpenWindow() {
    auto w = std::make_unique<TfrmESTBCONFIGDef>(*store.dm, prompts);
    models.Watch(&Grouped(*w));
    models.Watch(&Model(*w));
    w->show();
    return w;
  }

  static data::GroupedRowsModel& Grouped(TfrmESTBCONFIGDef& w) { return *static_cast<data::GroupedRowsModel*>(w.ESTBcxGrid->model()); }
  static data::DatasetModel& Model(TfrmESTBCONFIGDef& w) { return *static_cast<data::DatasetModel*>(Grouped(w).sourceModel()); }

  // The stores' rows of the grid in the order it shows them (group by group), column 0.
  static std::vector<QModelIndex> StoreRows(TfrmESTBCONFIGDef& w) {
    data::GroupedRowsModel& m = Grouped(w);
    std::vector<QModelIndex> rows;
    for (int g = 0; g < m.rowCount(); ++g) {
      const QModelIndex top = m.index(g, 0);
      if (m.isGroup(top))
        for (int r = 0; r < m.rowCount(top); ++r) rows.push_back(m.index(r, 0, top));
    }
    return rows;
  }

  // Grid rows by number: the stores in the order shown, kNewRow the last, new row.
  static constexpr int kNewRow = -2;
  static QModelIndex At(TfrmESTBCONFIGDef& w, int row) {
    data::GroupedRowsModel& m = Grouped(w);
    if (row == kNewRow) return m.index(m.rowCount() - 1, 0);
    const std::vector<QModelIndex> rows = StoreRows(w);
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : QModelIndex();
  }
  // The focused row as At numbers it; -1 on a group row or none.
  static int Focused(TfrmESTBCONFIGDef& w) {
    const QModelIndex now = w.ESTBcxGrid->currentIndex().siblingAtColumn(0);
    if (now.isValid() && now == At(w, kNewRow)) return kNewRow;
    const std::vector<QModelIndex> rows = StoreRows(w);
    const auto it = std::find(rows.begin(), rows.end(), now);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
  }

  // What the grid shows, store row by store row, in the given columns (by field name).
  static std::vector<QStringList> Shown(TfrmESTBCONFIGDef& w, const QStringList& fields) {
    std::vector<QStringList> rows;
    for (const QModelIndex& r : StoreRows(w)) {
      QStringList row;
      for (const QString& f : fields) row << r.siblingAtColumn(Column(w, f)).data().toString();
      rows.push_back(row);
    }
    return rows;
  }

  static int Column(TfrmESTBCONFIGDef& w, const QString& field) {
    data::DatasetModel& model = Model(w);
    for (int c = 0; c < model.columnCount(); ++c)
      if (model.dataset()->field(model.fieldIndex(c)).name() == field) return c;
    ADD_FAILURE() << "no column " << field.toStdString();
    return 0;
  }

  // The grid row showing store `estNo` (-1 when none).
  static int RowOf(TfrmESTBCONFIGDef& w, int estNo) {
    const std::vector<QStringList> rows = Shown(w, {QStringLiteral("EST_NO")});
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r][0] == QString::number(estNo)) return static_cast<int>(r);
    return -1;
  }

  // Types `text` into a cell as a user does: focus the cell, open its editor, replace the text, Enter.
  // Rows are numbered as At numbers them.
  static void TypeInto(TfrmESTBCONFIGDef& w, int row, const QString& field, const QString& text) {
    StoresGrid* grid = w.ESTBcxGrid;
    const QModelIndex index = At(w, row).siblingAtColumn(Column(w, field));
    grid->setCurrentIndex(index);
    grid->edit(index);
    // Editors closed earlier are hidden at once but deleted later: the shown one is the one opened here.
    QList<QLineEdit*> editors = grid->viewport()->findChildren<QLineEdit*>();
    editors.removeIf([](const QLineEdit* e) { return e->isHidden(); });
    ASSERT_EQ(editors.size(), 1) << "no single editor opened on " << field.toStdString();
    QLineEdit* editor = editors[0];
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits and closes as the event loop comes back
  }

  // Leaves the row for another one, which posts what was typed (as the grid does).
  static void LeaveRow(TfrmESTBCONFIGDef& w, int toRow) { w.ESTBcxGrid->setCurrentIndex(At(w, toRow)); }

  store::testing::Store store;
  testsupport::FakePrompts prompts;

  testsupport::ModelContractWatch models;
};

}  // namespace orv::admin::testing
