#pragma once
// What the users and permission levels tests share: the console's test folder (a generated
// chain of two companies and two branches) started as the console starts, nobody logged in
// (the windows need the data module and the session lists only), and reading rows back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QTableView>
#include <functional>
#include <memory>

#include "admin/users/list_window.h"
#include "console/tests/console_fixture.h"
#include "framework/grid_search.h"
#include "framework/grid_search_bar.h"

namespace orv::admin::testing {

using console::testing::Console;
using console::testing::PlantRow;
using console::testing::ReadRows;
namespace fs = std::filesystem;

// The console over a new chain after its start-up; the first login is cancelled. `plant` puts
// rows into the own tables after a first start created them, and the console starts again so
// that its open handles see them.
inline std::unique_ptr<Console> StartedConsole(const std::function<void(Console&)>& plant = {}) {
  auto console = std::make_unique<Console>(true);
  console->Start();
  if (plant) {
    plant(*console);
    console->Start();
  }
  return console;
}

// `key` of `row`, found whatever its case in the file.
inline QJsonValue Get(const QJsonObject& row, const QString& key) {
  for (auto it = row.begin(); it != row.end(); ++it)
    if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value();
  return {};
}

// The live row whose ID is `id`, or an empty object.
inline QJsonObject RowWithId(const QJsonArray& rows, int id) {
  for (const QJsonValue& v : rows)
    if (Get(v.toObject(), QStringLiteral("ID")).toInt() == id) return v.toObject();
  return {};
}

// The text the grid shows in `row`, `column`.
inline QString Cell(const QTableView* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}

// Clicks the grid row whose ID column shows `id`, as a user would.
inline void Focus(const ListWindow& w, int id) {
  const QAbstractItemModel* m = w.grid()->model();
  for (int row = 0; row < m->rowCount(); ++row)
    if (m->index(row, 0).data().toInt() == id) {
      w.grid()->setCurrentIndex(m->index(row, 0));
      return;
    }
  FAIL() << "no grid row with ID " << id;
}

// Whether the search edit shows "nothing found".
inline bool SearchIsRed(const framework::GridSearchBar* bar) {
  return bar->edit()->palette().color(QPalette::Base) == framework::SearchResultColor(false, bar->palette());
}

}  // namespace orv::admin::testing
