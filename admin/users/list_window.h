#pragma once
// ListWindow: what the users and permission levels windows share — a grid over one table
// handle with the search bar above it ("By ID" and "By Name" on its first two columns), the
// five record buttons, and the error box for their handlers and bound controls. Each window
// adds its edit controls, its button states and what follows a change of the focused row.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include "admin/users/grid_columns.h"
#include "framework/application_events.h"
#include "framework/grid_search_bar.h"

class QBoxLayout;
class QListWidget;
class QPushButton;
class QTableView;
class QTreeWidget;

namespace orv::data {
class Dataset;
}

namespace orv::admin {

// The buttons below the edit controls, in the order they are laid out.
struct RecordButtons {
  QPushButton* New = nullptr;
  QPushButton* Edit = nullptr;
  QPushButton* Save = nullptr;
  QPushButton* Delete = nullptr;
  QPushButton* Cancel = nullptr;
};

struct RecordButtonCaptions {
  QString New, Edit, Save, Delete, Cancel;
};

// What each button does when clicked.
struct RecordActions {
  std::function<void()> New, Edit, Save, Delete, Cancel;
};

class ListWindow : public QWidget {
 public:
  ~ListWindow() override;

  // The controls, for the user's hands in tests.
  QTableView* grid() const { return grid_; }
  framework::GridSearchBar* searchBar() const { return searchBar_; }
  const RecordButtons& buttons() const { return buttons_; }

 protected:
  // Shows its errors through `prompts`, which must outlive the window.
  ListWindow(framework::UserPrompts& prompts, QWidget* parent);

  // The grid over `table` (not owned; it must outlive the window) showing `columns`, the first
  // two being ID and name, and the search bar above it. FocusedRecordChanged runs, under the
  // error box, whenever a row becomes the focused one.
  void BuildGrid(data::Dataset& table, std::vector<GridColumn> columns, GridColumns::CellText cellText,
                 framework::SearchBarOptions search);
  // The five buttons, added to `layout` in order; Ctrl+E, Ctrl+S, Ctrl+D and Ctrl+L press Edit,
  // Save, Delete and Cancel.
  void BuildButtons(const RecordButtonCaptions& captions, RecordActions actions, QBoxLayout* layout);
  // The grid and the search bar, one above the other, for the window's layout.
  QBoxLayout* GridColumnLayout() const;

  virtual void FocusedRecordChanged(int row) = 0;
  // Makes the grid row whose ID is `id` the focused one (the first row when none has it).
  void FocusRow(const QVariant& id);
  // The ID of grid row `row` (null when there is none).
  QVariant IdAt(int row) const { return gridColumns_->FieldValue(row, QStringLiteral("ID")); }
  QVariant ValueAt(int row, const QString& field) const { return gridColumns_->FieldValue(row, field); }
  // Shows an error a bound control or the grid reported, in the error box's form.
  void ShowControlError(const QString& message);
  // Enables the buttons and the search bar for `table`'s state: Edit and Delete on a row while
  // browsing (Delete unless `deletable`, asked under the error box about the current row, says
  // no), Save and Cancel while editing, the search bar while browsing. New is the window's own.
  // Returns whether `table` is being edited.
  bool ShowRecordState(data::Dataset& table, const std::function<bool()>& deletable = {});

  framework::UserPrompts& prompts_;
  framework::TOVApplicationEvents events_;
  RecordButtons buttons_;

 private:
  GridColumns* gridColumns_ = nullptr;
  QTableView* grid_ = nullptr;
  framework::GridSearchBar* searchBar_ = nullptr;
};

// Lets the user tick and untick the items (`changeable`) or only see their ticks; the ticks
// themselves stay as they are. A tree that cannot be changed keeps no selection either.
void SetTicksChangeable(QListWidget* list, bool changeable);
void SetTicksChangeable(QTreeWidget* tree, bool changeable);

}  // namespace orv::admin
