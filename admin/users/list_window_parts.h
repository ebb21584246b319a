#pragma once
// What the users and permission levels windows share: the grid as both show it, their five
// record buttons, and switching the tick boxes of a list or tree between shown and changeable.
#include <QKeySequence>
#include <QString>

class QListWidget;
class QPushButton;
class QTableView;
class QTreeWidget;
class QWidget;

namespace orv::admin {

// The five buttons below the edit controls, in the order the windows lay them out.
struct RecordButtons {
  QPushButton* New;
  QPushButton* Edit;
  QPushButton* Save;
  QPushButton* Delete;
  QPushButton* Cancel;
};

struct RecordButtonCaptions {
  QString New, Edit, Save, Delete, Cancel;
};

// The buttons as children of `parent` (not laid out), with the shortcuts Ctrl+E, Ctrl+S, Ctrl+D
// and Ctrl+L on Edit, Save, Delete and Cancel.
RecordButtons MakeRecordButtons(QWidget* parent, const RecordButtonCaptions& captions);

// A read-only grid: whole-row selection, columns sized to the grid, no row numbers.
QTableView* MakeListGrid(QWidget* parent);

// Lets the user tick and untick the items (`changeable`) or only see their ticks; the ticks
// themselves stay as they are. A tree that cannot be changed keeps no selection either.
void SetTicksChangeable(QListWidget* list, bool changeable);
void SetTicksChangeable(QTreeWidget* tree, bool changeable);

}  // namespace orv::admin
